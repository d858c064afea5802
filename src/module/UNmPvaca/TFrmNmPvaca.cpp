/*
 * Builds the vacation form and connects its grid, date pickers, statistics page and command
 * buttons to two data modules. The constructor only creates, places and wires controls; FormCreate
 * attaches the data and then applies the user's preferences. From then on a change of company runs
 * the company-level queries again, and the handlers look up the data modules each time they need
 * them. The processing run relies on the small helpers here that show the statistics tab, block
 * the commands and arm the monitor.
 */
#include "module/UNmPvaca/TFrmNmPvaca.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QPainter>
#include <QPolygonF>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>

#include <functional>

#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "direct/ConnectionSpec.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UEstProc/UEstProc.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/GridActions.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "packages/OMorvatOPR/TMvFecha.h"
#include "packages/OMorvatOPR/TMvNavegador.h"
#include "packages/OMorvatOPR/TMvNotas.h"
#include "packages/OMvGnProceOP/AnchorLayout.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "rtl/Exception.h"
#include "vcl/Application.h"
#include "vcl/BitButton.h"
#include "vcl/DBGrid.h"
#include "vcl/Dialogs.h"
#include "vcl/Gauge.h"
#include "vcl/Label.h"
#include "vcl/Style.h"

using DNmPvaca::TDtmNmPvaca;
using UEstProc::ActEstadisticas;
using UEstProc::gEstTimer;
using UEstProc::InicEstadisticas;
using UGnLibre::TDtmGnLibre;

namespace UNmPvaca {

namespace {

// Finds a data module by its component name. A missing application, an unknown name and a
// component of another class all end in the same exception, so callers get a usable reference and
// need no null test.
template <class DataModule>
DataModule& dataModule(const QString& name)
{
    vcl::Application* application = vcl::Application::instance();
    auto* found =
        application ? qobject_cast<DataModule*>(application->findComponent(name)) : nullptr;
    if (!found)
        throw rtl::Exception(QStringLiteral("No existe el módulo de datos %1.").arg(name));
    return *found;
}

// Creates a component and gives it its object name. No caller in the constructor passes a parent,
// so the component belongs to nobody until it is put into a container, as addTab and placeLabel
// do.
template <class Component, class... Args>
Component* named(const char* name, Args&&... args)
{
    auto* component = new Component(std::forward<Args>(args)...);
    component->setObjectName(QString::fromLatin1(name));
    return component;
}

// The page control: a tab widget that tells its form when its size changes,
// as the platform's OnResize does.
class PageControl : public QTabWidget {
public:
    // May be empty. The form sets it only after laying out its controls, so size changes during
    // construction call nothing.
    std::function<void()> onResize;

    // The size of a page when the control has `size`: what is left inside
    // the tab bar and the frame in the running style.
    QSize pageSize(const QSize& size)
    {
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        // The given size replaces the control's current one, so the answer can be had before the
        // control is shown or laid out.
        option.rect = QRect(QPoint(), size);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).size();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class resizes the pages first, so the handler sees the control in its new
        // arrangement.
        QTabWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
};

// The images of the form's own buttons, as two-image strips for
// vcl::BitButton::setGlyph: enabled, then greyed; the bottom-left pixel is
// the transparent colour.
constexpr int kGlyphSize = 16;
const QColor kGlyphTransparent(255, 0, 255);

// Runs the same drawing twice on a strip of 32 by 16 pixels, first with the given colours and then
// in greys. A drawing must stay within its own 16 pixels, or it spills into the other image, and
// must leave the bottom-left pixel untouched.
QPixmap glyphStrip(
    const std::function<void(QPainter&, const QColor& ink, const QColor& fill)>& draw,
    const QColor& ink, const QColor& fill)
{
    QPixmap strip(2 * kGlyphSize, kGlyphSize);
    strip.fill(kGlyphTransparent);
    QPainter painter(&strip);
    // Each image from a clean state; no antialiasing, whose blend with the
    // transparent colour would leave a coloured fringe.
    painter.save();
    draw(painter, ink, fill);
    painter.restore();
    // Moved only after the restore, which would otherwise undo it. What the drawing puts at x = 3
    // lands at x = 19 in the second image.
    painter.translate(kGlyphSize, 0);
    draw(painter, Qt::gray, Qt::lightGray);
    return strip;
}

// A sheet with a red cross: the error report.
QPixmap ErroresGlyph()
{
    // Only the disc takes the two colours passed in. The sheet, its lines and the cross are the
    // same in both images.
    return glyphStrip(
        [](QPainter& painter, const QColor& ink, const QColor& fill) {
            painter.fillRect(QRect(2, 1, 10, 13), Qt::white);
            painter.setPen(Qt::darkGray);
            painter.drawRect(QRect(2, 1, 10, 13));
            for (int line = 0; line < 4; ++line)
                painter.drawLine(4, 4 + line * 2, 10, 4 + line * 2);
            // Set only now because drawRect above would have filled the sheet with this brush. The
            // disc then covers the lower right corner of the sheet and the ends of its lower
            // lines.
            painter.setBrush(fill);
            painter.setPen(ink);
            painter.drawEllipse(QRect(7, 7, 8, 8));
            painter.setPen(QPen(Qt::white, 1.5));
            painter.drawLine(9, 9, 13, 13);
            painter.drawLine(13, 9, 9, 13);
        },
        QColor(128, 0, 0), QColor(220, 0, 0));
}

// Two turning arrows: refresh the statistics.
QPixmap ActualizarGlyph()
{
    return glyphStrip(
        [](QPainter& painter, const QColor& ink, const QColor& fill) {
            painter.setPen(QPen(fill, 2));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. This arc runs from 30 to 180 degrees and ends at the left, where the head
            // pointing down is drawn; the next runs from 210 to 360 and ends at the right, under
            // the head pointing up.
            painter.drawArc(QRect(3, 3, 10, 10), 30 * 16, 150 * 16);
            painter.drawArc(QRect(3, 3, 10, 10), 210 * 16, 150 * 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawPolygon(QPolygonF({QPointF(0, 7), QPointF(6, 7), QPointF(3, 11)}));
            painter.drawPolygon(QPolygonF({QPointF(10, 9), QPointF(16, 9), QPointF(13, 5)}));
        },
        QColor(0, 96, 0), QColor(0, 160, 0));
}

// The grid's columns: the ten that only show the period are read-only on
// grey; the mark and the two dates are the user's.
QList<vcl::DBGridColumn> gridColumns()
{
    const QColor grey = vcl::readOnlyCellColor();
    const auto shown = [&grey](const char* field, int width) {
        return vcl::DBGridColumn{QString::fromLatin1(field), width, true, grey, {}, false};
    };
    const auto date = [](const char* field) {
        return vcl::DBGridColumn{QString::fromLatin1(field), 63, false, {}, {}, true};
    };
    // The order here is the order of the columns on screen. PRO_CESA offers two texts that begin
    // with the letter stored; the run processes only rows whose field equals "S". FEC_INDI and
    // FEC_PAGO are the two fields that DBGTblVacaEmplEditButtonClick knows, so another date column
    // would need a branch there.
    return {
        shown("COD_EMPL", 70),
        shown("NOM_EMPL", -1),
        shown("APE_EMPL", -1),
        shown("NRO_CONT", 90),
        shown("EST_VACA", -1),
        shown("PER_DISF", 85),
        shown("SEC_EMPL", 110),
        shown("FEC_DESD", 70),
        shown("FEC_HAST", 70),
        shown("DIA_PEND", 85),
        {QStringLiteral("PRO_CESA"),
         -1,
         false,
         {},
         {QStringLiteral("S - Si"), QStringLiteral("N - No")}},
        date("FEC_INDI"),
        date("FEC_PAGO"),
    };
}

}  // namespace

// Needs no data module, so the form can be constructed before they are looked up. The handlers are
// wired last, once every control has its place.
TFrmNmPvaca::TFrmNmPvaca(QWidget* parent)
    : TFrmFormaProcesos(parent),
      DBGTblVacaEmpl(named<vcl::DBGrid>("DBGTblVacaEmpl")),
      MvNTblVacaEmpl(named<OMorvatOPR::TMvNavegador>("MvNTblVacaEmpl")),
      BitBtnErrores(named<vcl::BitButton>("BitBtnErrores", QStringLiteral("&Errores"))),
      MvFecIndi(named<OMorvatOPR::TMvFecha>("MvFecIndi")),
      MvFecPago(named<OMorvatOPR::TMvFecha>("MvFecPago")),
      PgeProceso(named<PageControl>("PgeProceso")),
      tsGrid(named<QWidget>("tsGrid")),
      TbsProgreso(named<QWidget>("TbsProgreso")),
      grp1(named<QGroupBox>("grp1")),
      GgePorProc(named<vcl::Gauge>("GgePorProc")),
      LblNomEmpl(named<vcl::Label>("LblNomEmpl", QStringLiteral("Último Empleado"))),
      Label16(named<vcl::Label>("Label16", QStringLiteral("Tiempo Transcurrido:"))),
      LblEllapsed(named<vcl::Label>("LblEllapsed")),
      LblItemActual(named<vcl::Label>("LblItemActual", QStringLiteral("0 de 0"))),
      LblDesProc(named<vcl::Label>("LblDesProc")),
      Label5(named<vcl::Label>("Label5", QStringLiteral("Último Empleado Liquidado:"))),
      btnActualizar(named<vcl::BitButton>("btnActualizar", QStringLiteral("Actualizar"))),
      Label1(named<vcl::Label>("Label1", QStringLiteral("Número de registros: 0"))),
      LblSubProc(named<vcl::Label>("LblSubProc", QStringLiteral("...")))
{
    setObjectName(QStringLiteral("FrmNmPvaca"));
    setWindowTitle(QStringLiteral(
        "GESTION ADMON. DE REC. HUMANOS - Nómina - Programación de Vacaciones Aplazadas/Causadas"));
    resize(kDesignSize);

    // The connection has to know its server before FormCreate hands it to the data module.
    DCOMCnction->setServerGuid(QStringLiteral("{9AF20D3D-2980-4730-8786-6358DF1B2DF2}"));
    DCOMCnction->setServerName(QStringLiteral("MNmPvaca.MNmPvacaDmr"));
    NotasMorvat->setTituloForma(QStringLiteral("Programación de Vacaciones Aplazadas/Causadas"));
    NotasMorvat->setForma(QStringLiteral("FrmNmPvaca"));

    layOutOwnControls();
    layOutCommands();
    wireOwnHandlers();
}

// Positions are the design's, in pixels at 96 dpi, each in its container.
void TFrmNmPvaca::layOutOwnControls()
{
    using OMvGnProceOP::Anchor;
    constexpr OMvGnProceOP::Anchors kLeftTopRight = Anchor::Left | Anchor::Top | Anchor::Right;
    const QFont bold = vcl::arialFont(11, true);

    QWidget& client = *ScBFrm->widget();
    OMvGnProceOP::AnchorLayout& area = OMvGnProceOP::anchorLayoutOf(client);
    placeLabel(*Label1, client, {16, 5});
    area.place(PgeProceso, {12, 25, 776, 243}, kLeftTopRight);
    area.place(MvFecIndi, {505, 210, 24, 24});
    area.place(MvFecPago, {481, 210, 24, 24});

    // The tabs are added before the page size is asked for, because the tab bar's height is taken
    // off the control's height in that calculation.
    PgeProceso->addTab(tsGrid, QStringLiteral("Empleados a procesar"));
    PgeProceso->addTab(TbsProgreso, QStringLiteral("Estadísticas del proceso"));
    PgeProceso->setCurrentWidget(tsGrid);
    // The pages are designed at the size they have inside the control at
    // its design size; their controls keep their distances from there.
    const QSize page = static_cast<PageControl*>(PgeProceso)->pageSize({776, 243});
    for (QWidget* sheet : {tsGrid, TbsProgreso}) {
        sheet->setAttribute(Qt::WA_LayoutOnEntireRect);
        // The anchorLayoutOf calls for the two sheets further down work on these layouts, so they
        // must exist first.
        new OMvGnProceOP::AnchorLayout(sheet, page);
    }

    OMvGnProceOP::AnchorLayout& grid = OMvGnProceOP::anchorLayoutOf(*tsGrid);
    grid.place(DBGTblVacaEmpl, {0, 3, 768, 183}, kLeftTopRight);
    // Anchored to the right without the left, so the navigator keeps its width and follows the
    // grid's right edge: it ends at 531 + 234 = 765, three pixels inside the grid's 768.
    grid.place(MvNTblVacaEmpl, {531, 186, 234, 25}, Anchor::Top | Anchor::Right);
    DBGTblVacaEmpl->setColumns(gridColumns());
    MvNTblVacaEmpl->setFlat(true);
    MvNTblVacaEmpl->setVisibleButtons({
        OMorvatOPR::NavigateButton::First,
        OMorvatOPR::NavigateButton::Prior,
        OMorvatOPR::NavigateButton::Next,
        OMorvatOPR::NavigateButton::Last,
        OMorvatOPR::NavigateButton::Insert,
        OMorvatOPR::NavigateButton::Delete,
        OMorvatOPR::NavigateButton::Edit,
        OMorvatOPR::NavigateButton::Post,
        OMorvatOPR::NavigateButton::Cancel,
    });

    OMvGnProceOP::AnchorLayout& progress = OMvGnProceOP::anchorLayoutOf(*TbsProgreso);
    progress.place(grp1, {22, 18, 723, 94}, kLeftTopRight);
    placeLabel(*LblSubProc, *TbsProgreso, {22, 137});
    progress.place(btnActualizar, {292, 118, 94, 29});
    btnActualizar->setGlyph(ActualizarGlyph(), 2);

    // The group's frame and title take no room from its controls, which are
    // placed from its outer corner as designed.
    grp1->setAttribute(Qt::WA_LayoutOnEntireRect);
    // The design size must equal the size grp1 was placed with above, as the distances to the
    // right edge are measured from it.
    OMvGnProceOP::AnchorLayout& group = *new OMvGnProceOP::AnchorLayout(grp1, {723, 94});
    Label5->setFont(bold);
    Label16->setFont(bold);
    placeLabel(*LblDesProc, *grp1, {17, 4});
    placeLabel(*Label5, *grp1, {17, 24});
    placeLabel(*LblNomEmpl, *grp1, {175, 24});
    placeLabel(*Label16, *grp1, {17, 44});
    placeLabel(*LblEllapsed, *grp1, {175, 44});
    LblDesProc->setVisible(false);
    LblItemActual->setFont(bold);
    // With automatic sizing the label would shrink to its text, and right alignment would have no
    // effect. At a fixed width it ends at 546 + 161 = 707, the same edge as the gauge below, 17 +
    // 690.
    LblItemActual->setAutoSize(false);
    LblItemActual->setHorizontalAlignment(Qt::AlignRight);
    group.place(LblItemActual, {546, 40, 161, LblItemActual->sizeHint().height()}, kLeftTopRight);
    group.place(GgePorProc, {17, 67, 690, 14}, kLeftTopRight);
    GgePorProc->setForeColor(QColor(0, 255, 0));
    GgePorProc->setFont(bold);
    // The gauge stays empty until IniciarEstadisticas passes it on with the number of rows.
    GgePorProc->setMaxValue(0);
    GgePorProc->setProgress(0);

    for (OMorvatOPR::TMvFecha* picker : {MvFecIndi, MvFecPago}) {
        picker->setFlat(true);
        // The pickers are never clicked directly: the edit button of a date cell calls click() on
        // the matching one, which works on a hidden button.
        picker->setVisible(false);
    }
    // Each picker is tied to one field of the work table; the dataset itself is set in FormCreate.
    MvFecIndi->setDatField(QStringLiteral("FEC_INDI"));
    MvFecPago->setDatField(QStringLiteral("FEC_PAGO"));
}

// Places a label by position alone, outside the container's anchor layout, so it stays where it is
// when the container grows.
void TFrmNmPvaca::placeLabel(vcl::Label& label, QWidget& container, const QPoint& topLeft)
{
    label.setParent(&container);
    // Must follow setParent, which puts a widget back at the parent's origin.
    label.move(topLeft);
}

// The command panel as this form uses it: accept, query and errors in
// sight; help and cancel below the panel's visible height.
void TFrmNmPvaca::layOutCommands()
{
    OMvGnProceOP::AnchorLayout& form = OMvGnProceOP::anchorLayoutOf(*this);
    form.place(PnlOkCancel, {191, 278, 314, 44}, form.anchors(PnlOkCancel));
    OMvGnProceOP::AnchorLayout& commands = OMvGnProceOP::anchorLayoutOf(*PnlOkCancel);
    // Set before the buttons are placed, since their positions are given within this 314 by 44
    // area.
    commands.setDesignSize({314, 44});
    commands.place(BitBtnAcepta, {20, 9, 90, 28});
    commands.place(MvDBQbe1, {116, 10, 90, 28});
    // The form's description tags the query button 1; like the platform's
    // Tag, the property is the component's own and nothing here reads it.
    MvDBQbe1->setProperty("Tag", 1);
    commands.place(BitBtnErrores, {212, 9, 90, 28});
    commands.place(BitBtnAyuda, {216, 56, 90, 28});
    commands.place(BitBtnCancela, {212, 67, 90, 28});
    BitBtnErrores->setGlyph(ErroresGlyph(), 2);
    // Stays disabled until a run ends with errors; a later run without errors disables it again.
    BitBtnErrores->setEnabled(false);
    // Tab order: accept, query, cancel, errors (the fourth), help.
    setTabOrder(BitBtnAcepta, MvDBQbe1);
    // Each call begins with the button that ended the one before. Qt builds the chain pair by
    // pair, so changing the order of the calls changes the resulting tab order.
    setTabOrder(MvDBQbe1, BitBtnCancela);
    setTabOrder(BitBtnCancela, BitBtnErrores);
    setTabOrder(BitBtnErrores, BitBtnAyuda);
}

// The base form wires the inherited buttons and the company selector to
// the virtual handlers, which this form overrides; these are its own.
void TFrmNmPvaca::wireOwnHandlers()
{
    // The cast holds because the constructor creates PgeProceso as a PageControl; it must be
    // changed together with that line.
    static_cast<PageControl*>(PgeProceso)->onResize = [this] {
        vcl::runGuarded([this] { PgeProcesoResize(PgeProceso); });
    };
    DBGTblVacaEmpl->onEditButtonClick = [this](QObject& sender) {
        DBGTblVacaEmplEditButtonClick(&sender);
    };
    connect(BitBtnErrores, &QAbstractButton::clicked, this,
            [this] { vcl::runGuarded([this] { BitBtnErroresClick(BitBtnErrores); }); });
    connect(btnActualizar, &QAbstractButton::clicked, this,
            [this] { vcl::runGuarded([this] { btnActualizarClick(btnActualizar); }); });
}

TFrmNmPvaca::~TFrmNmPvaca() = default;

// Looked up on each call and not cached, so a missing module shows as an exception at the point of
// use. The same goes for libreria.
TDtmNmPvaca& TFrmNmPvaca::vacaciones() const
{
    return dataModule<TDtmNmPvaca>(QStringLiteral("DtmNmPvaca"));
}

TDtmGnLibre& TFrmNmPvaca::libreria() const
{
    return dataModule<TDtmGnLibre>(QStringLiteral("DtmGnLibre"));
}

// The order matters. The connection, the company dataset and the callbacks are in place before the
// base form's own FormCreate runs, and the preferences come last because they may change the
// company, which queries through both data modules.
void TFrmNmPvaca::FormCreate(QObject* Sender)
{
    TDtmNmPvaca& data = vacaciones();
    data.setRemoteServer(DCOMCnction);
    data.setCompanyDataSet(CdsGnEmpre);
    data.cargueRegistros = [this] { CargueRegistros(); };
    data.setCounterCaption = [this](const QString& caption) { Label1->setCaption(caption); };
    DBGTblVacaEmpl->setDataSource(data.DtsTblVacaEmpl);
    // GridActions binds to the dataset the grid has at this moment, so the data source must
    // already be set.
    m_gridActions = new GridActions(*DBGTblVacaEmpl, *StatusBar1, TituloProceso());
    m_gridActions->onCalendar = [this] { mostrarCalendario(); };
    MvNTblVacaEmpl->setDataSet(data.TblVacaEmpl);
    MvFecIndi->setDataSet(data.TblVacaEmpl);
    MvFecPago->setDataSet(data.TblVacaEmpl);
    MvDBQbe1->SetDataset(data.QryNmPvaca);
    OMvGnProceOP::gStNombProg = kNombProg.toString();

    TFrmFormaProcesos::FormCreate(Sender);

    TDtmGnLibre& library = libreria();
    library.gStCodUsua = OMvGnProceOP::gStCodiUsua;
    library.gStCodProg = OMvGnProceOP::gStNombProg;
    library.gStTituloRpt = kTituloRpt.toString();
    library.gStRptDefinicion.clear();
    // While this is false, the refresh button asks the server about this session.
    gBoActualiza = false;
    // An export of the grid must never land on the database the form works on.
    m_gridActions->setKeptFiles(direct::ConnectionSpec::parse(OMvGnProceOP::gStAliasCnx,
                                                              OMvGnProceOP::gStParSrv,
                                                              OMvGnProceOP::gStParUsu)
                                    .localFiles());
    applyPreferences();
}

// Restores the user's column widths and last company. Until it runs m_preferences is empty, so a
// company change made by the base form's start-up is not saved.
void TFrmNmPvaca::applyPreferences()
{
    m_preferences.emplace(OMvGnProceOP::gStCodiUsua);
    DBGTblVacaEmpl->setUserWidths(m_preferences->columnWidths());
    // Connected after the stored widths are applied, so that applying them does not write them
    // straight back.
    connect(DBGTblVacaEmpl, &vcl::DBGrid::userWidthsChanged, this,
            [this] { m_preferences->setColumnWidths(DBGTblVacaEmpl->userWidths()); });

    const std::optional<int> company = m_preferences->lastCompany();
    // The stored company gives way to one named in the start parameters. Nothing is done either
    // when none is stored or when it is already selected, which avoids running the queries twice.
    if (!OMvGnProceOP::gStParEmp.trimmed().isEmpty() || !company || *company == selectedCompany())
        return;
    // findData answers -1 when the list does not offer the stored company; the current selection
    // then stays.
    const int index = cmbEmpresa->findData(*company);
    if (index < 0)
        return;
    cmbEmpresa->setCurrentIndex(index);
    // The form passes itself as sender, not the combo box, so the handler does its work without
    // recording this as the user's pick.
    cmbEmpresaChange(this);
}

bool TFrmNmPvaca::progresoVisible() const
{
    return PgeProceso->isTabVisible(PgeProceso->indexOf(TbsProgreso));
}

// Hiding needs no more than the first call, because Qt makes another tab current when the current
// one disappears. Showing also brings the statistics page to the front.
void TFrmNmPvaca::mostrarProgreso(bool mostrar)
{
    PgeProceso->setTabVisible(PgeProceso->indexOf(TbsProgreso), mostrar);
    if (!mostrar)
        return;
    QCoreApplication::processEvents();
    PgeProceso->setCurrentWidget(TbsProgreso);
}

void TFrmNmPvaca::habilitarComandos(bool habilitar)
{
    MvDBQbe1->setEnabled(habilitar);
    BitBtnAcepta->setEnabled(habilitar);
}

QString TFrmNmPvaca::CodiUsua() const
{
    return OMvGnProceOP::gStCodiUsua;
}

// The base handler runs first, and the application's tag is read after it. That one value is the
// parameter of all four queries, whose results the run, the error report and the calendar read
// later without querying again.
void TFrmNmPvaca::cmbEmpresaChange(QObject* Sender)
{
    TFrmFormaProcesos::cmbEmpresaChange(Sender);
    // Only the user's own pick is a choice to remember.
    if (Sender == cmbEmpresa && m_preferences)
        m_preferences->setLastCompany(selectedCompany());
    mostrarProgreso(false);
    const QList<rtl::Variant> company{rtl::Variant(vcl::Application::instance()->tag())};
    TDtmGnLibre& library = libreria();
    TDtmNmPvaca& data = vacaciones();
    // The casts bring the four pointers to one type, which a braced list in a range loop requires.
    for (db::ClientDataSet* dataSet : {static_cast<db::ClientDataSet*>(data.QryGnEmpre),
                                       static_cast<db::ClientDataSet*>(data.QryNmGprot),
                                       static_cast<db::ClientDataSet*>(data.QryNmParco),
                                       static_cast<db::ClientDataSet*>(data.QryGnCalen)})
        library.ReConsultar(*dataSet, company);
}

// Discards the loaded rows before a new query. The table is left closed, so accepting now is
// refused until rows have been loaded again. Emptying is only tried on an open table.
void TFrmNmPvaca::MvDBQbe1Click(QObject*)
{
    db::ClientDataSet& table = *vacaciones().TblVacaEmpl;
    if (table.active())
        table.emptyDataSet();
    table.close();
}

void TFrmNmPvaca::DBGTblVacaEmplEditButtonClick(QObject*)
{
    // Null when the grid has no current column field; there is then no picker to open.
    const db::Field* field = DBGTblVacaEmpl->selectedField();
    if (!field)
        return;
    if (field->fieldName() == u"FEC_INDI")
        MvFecIndi->click();
    else if (field->fieldName() == u"FEC_PAGO")
        MvFecPago->click();
}

void TFrmNmPvaca::PgeProcesoResize(QObject*)
{
    // Through the page's layout, which would otherwise put the button back
    // where it was designed the next time it lays the page out.
    OMvGnProceOP::AnchorLayout& page = OMvGnProceOP::anchorLayoutOf(*TbsProgreso);
    // Only the left edge changes; the height, width and top of the design are kept. With the
    // control 776 wide and the button 94, the left edge becomes 388 - 47 = 341.
    QRect bounds = page.designBounds(btnActualizar);
    bounds.moveLeft(PgeProceso->width() / 2 - btnActualizar->width() / 2);
    page.place(btnActualizar, bounds, page.anchors(btnActualizar));
}

void TFrmNmPvaca::BitBtnErroresClick(QObject*)
{
    // Uses the same session number that the run passed when clearing the log, so the report covers
    // that session's entries.
    libreria().GenerarRptError(OMvGnProceOP::gInSessionID, *vacaciones().QryGnEmpre, false);
}

// Builds the calendar without showing it. It needs a selected company and an open company query,
// and refuses a range that ends before it starts; one that starts and ends on the same day is
// accepted.
report::Document TFrmNmPvaca::calendarioVacaciones(const CalendarRange& range) const
{
    const std::int16_t company = vcl::Application::instance()->tagLow16();
    OMorvatOPR::LvClientDataSet& companies = *vacaciones().QryGnEmpre;
    if (company == 0 || !companies.active())
        throw rtl::Exception(QStringLiteral("Seleccione una empresa."));
    if (range.to < range.from)
        throw rtl::Exception(
            QStringLiteral("La fecha final del calendario es anterior a la inicial."));
    // Before FormCreate has loaded the preferences, the user's setting is read through a temporary
    // object. It is a percentage, and the reader takes a fraction: 25 is passed as 0.25.
    const double percent = m_preferences ? m_preferences->absentWarningPercent()
                                         : UserPreferences(CodiUsua()).absentWarningPercent();
    const report::CalendarData data =
        readVacationCalendar(*DCOMCnction, company, range, percent / 100.0);
    return vacationCalendarDocument(data, {&companies, CodiUsua(), libreria().gStCodProg},
                                    libreria().now());
}

void TFrmNmPvaca::mostrarCalendario()
{
    // Today comes from the library module's clock. It matters only when no loaded row has a start
    // date to take the range from.
    const QDate today = rtl::toQDate(libreria().now());
    vcl::Dialogs::current().showReportPreview(
        calendarioVacaciones(m_gridActions->calendarRange(today)));
}

// Refreshes the statistics panel on demand. gBoActualiza decides where the figures come from:
// false passes the server connection and the real session, true passes no connection and a fixed
// session number.
void TFrmNmPvaca::btnActualizarClick(QObject*)
{
    const std::int16_t company = vcl::Application::instance()->tagLow16();
    remote::Connection* connection = gBoActualiza ? nullptr : DCOMCnction;
    const std::int32_t session = gBoActualiza ? 666 : OMvGnProceOP::gInSessionID;
    ActEstadisticas(connection, company, session, *GgePorProc, *LblNomEmpl, *LblEllapsed,
                    *LblItemActual, gDtHorInic, LblSubProc);
}

void TFrmNmPvaca::BitBtnCancelaClick(QObject* Sender)
{
    TFrmFormaProcesos::BitBtnCancelaClick(Sender);
}

// Resets the panel for a run of the given number of rows. InicEstadisticas must leave gEstTimer
// set, as it is used right after without a test. The monitor's start time is this machine's clock,
// separate from the server time the run keeps in gDtHorInic.
void TFrmNmPvaca::IniciarEstadisticas(std::int32_t pInCantRegis)
{
    InicEstadisticas(*GgePorProc, pInCantRegis, *LblNomEmpl, *LblEllapsed, *LblItemActual,
                     LblDesProc, true);
    gEstTimer->FDtHorInic = rtl::Now();
}

}  // namespace UNmPvaca
