// The vacation form itself: its layout, the grid's columns and editors, and
// the handlers of the company change, the query by example, the page
// control's resize, the errors button and the refresh button, driven on the
// real form over the scenario company, through a server that records what
// the form asks of it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

#include "FormHarness.h"
#include "Scenario.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "db/TableModel.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UEstProc/UEstProc.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "packages/OMorvatOPR/TMvFecha.h"
#include "packages/OMorvatOPR/TMvNavegador.h"
#include "packages/OMvGnProceOP/AnchorLayout.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "remote/Connection.h"
#include "remote/ServerRegistry.h"
#include "remote/network/ClientSettings.h"
#include "remote/network/NetworkAppServer.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"
#include "support/BackendTest.h"
#include "vcl/BitButton.h"
#include "vcl/DBGrid.h"
#include "vcl/Gauge.h"
#include "vcl/Label.h"
#include "vcl/QbeDialog.h"
#include "vcl/Style.h"
#include "vcl/Timer.h"

using DNmPvaca::TDtmNmPvaca;
using UEstProc::gEstTimer;
using UNmPvaca::TFrmNmPvaca;

// Readable geometry in failure messages.
inline void PrintTo(const QPoint& point, std::ostream* os)
{
    *os << "(" << point.x() << ", " << point.y() << ")";
}
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads stay in the global
// namespace, where Qt declares the two types, and outside the anonymous one below.
inline void PrintTo(const QRect& rect, std::ostream* os)
{
    *os << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height()
        << ")";
}

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::Backend;
using morvat::testing::FormHarness;
using OMvGnProceOP::Anchor;
using OMvGnProceOP::Anchors;

// What the form asked of the server, in order: "provider(first parameter)"
// for records, the method's name for calls.
struct ServerLog {
    // Only the first parameter is kept, so a query for company 7 reads "DtsGnEmpre(7)" whatever
    // other parameters went with it.
    QStringList entries;
    QString failingProvider;  // answered with a failure instead of records
};

// One log for the process, because the registry's factories create the servers and a test has no
// handle on them. With a network backend the recorder wraps the client side, so the entries still
// land here.
ServerLog& serverLog()
{
    static ServerLog log;
    return log;
}

// The real vacation server, recording every request on the way through: the
// one in this process, or the client of a network one.
class RecordingServer : public remote::AppServer {
public:
    // A name and GUID of its own let the recorder be registered beside the real server. Tests
    // choose it by putting these two values into the session globals.
    static constexpr QStringView kName = u"MNmPvaca.Registrado";
    static constexpr QStringView kGuid = u"{3F6B1C52-7D0E-4A8B-9C41-2E5D7A90B613}";

    explicit RecordingServer(std::unique_ptr<remote::AppServer> inner) : m_inner(std::move(inner))
    {
    }

    static void registerOnce()
    {
        // The registry outlives each test, so the name check guards both registrations below: the
        // local factory and the network transport are added together, once.
        remote::ServerRegistry& registry = remote::ServerRegistry::global();
        if (registry.contains(kName.toString()))
            return;
        // For the local protocol: the real server is opened in this process for the session and
        // handed to the recorder, which owns it.
        registry.add(kName.toString(), kGuid.toString(), [](const remote::SessionValues& session) {
            return std::make_unique<RecordingServer>(appserver::MNmPvacaServer::open(session));
        });
        // For the network protocol: the two string arguments are ignored and the client is built
        // from the session's values alone, so the recorder sits in front of the network and sees
        // what the form sends.
        registry.addTransport(
            remote::Connection::kNetworkProtocol.toString(),
            [](const QString&, const QString&, const remote::SessionValues& session) {
                return std::make_unique<RecordingServer>(
                    std::make_unique<remote::network::NetworkAppServer>(
                        remote::network::clientSettings(session.server), session));
            });
    }

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override
    {
        const QString first = params.isEmpty() ? QString() : params[0].value().toString();
        // Logged before the failure check, so a request that is answered with an error still shows
        // in the log. The test of a failing requery counts on that.
        serverLog().entries << u"%1(%2)"_s.arg(providerName, first);
        // Thrown in place of the answer, so the inner server is not asked at all. The text ends in
        // the provider's name, which the test compares whole.
        if (providerName == serverLog().failingProvider)
            throw rtl::EDatabaseError(u"Proveedor fuera de servicio: "_s + providerName);
        return m_inner->getRecords(providerName, params, commandText);
    }

    rtl::Variant call(const QString& method, std::span<rtl::Variant> args) override
    {
        // Methods are logged by bare name, without arguments, which keeps them apart from the
        // "provider(value)" entries of getRecords().
        serverLog().entries << method;
        return m_inner->call(method, args);
    }

    bool lost() const override { return m_inner->lost(); }

private:
    std::unique_ptr<remote::AppServer> m_inner;
};

// Gives each test a form already created and connected through the recording server. Tests drive
// it through the harness, then compare the form, the datasets, the scripted dialogs and the server
// log with what the step should have caused.
class FormTest : public morvat::testing::BackendTest {
protected:
    void prepare() override
    {
        // Cleared before the harness exists, so what the form asks during its creation stays in
        // the log for the tests that check it. This also drops a failing provider left by an
        // earlier test.
        serverLog() = {};
        RecordingServer::registerOnce();
        m_harness = morvat::testing::ScenarioHarness(testDatabase());
        // Has to come after the harness's constructor, which writes the real server's identity
        // into these globals, and before open(), which connects with them. In any other order the
        // form would talk to a server that records nothing.
        OMvGnProceOP::gStServerGUID = RecordingServer::kGuid.toString();
        OMvGnProceOP::gStServerName = RecordingServer::kName.toString();
        m_harness->open();
    }

    TFrmNmPvaca& form() const { return m_harness->form(); }
    TDtmNmPvaca& data() const { return m_harness->vacation(); }
    vcl::ScriptedDialogs& dialogs() const { return m_harness->dialogs(); }

    // A row typed in through the navigator, as a clerk may do.
    void typeRow(double employee, rtl::DateTime start)
    {
        db::ClientDataSet& table = *data().TblVacaEmpl;
        // Insert and Post go through the navigator's buttons, while the fields are set on the
        // dataset itself. The row starts unmarked ("N"), both dates get the same day, and employee
        // 80012 gets contract "C-80012". The row is stored only by the final Post.
        form().MvNTblVacaEmpl->btnClick(OMorvatOPR::NavigateButton::Insert);
        table.fieldByName(u"COD_EMPL"_s)->setAsFloat(employee);
        table.fieldByName(u"NRO_CONT"_s)->setAsString(u"C-%1"_s.arg(employee));
        table.fieldByName(u"PRO_CESA"_s)->setAsString(u"N"_s);
        table.fieldByName(u"FEC_INDI"_s)->setAsDateTime(start);
        table.fieldByName(u"FEC_PAGO"_s)->setAsDateTime(start);
        form().MvNTblVacaEmpl->btnClick(OMorvatOPR::NavigateButton::Post);
    }

    // The editor of `field`'s cell on grid row `row`, opened as a click does.
    QWidget* openEditor(int row, const QString& field)
    {
        vcl::DBGrid& grid = *form().DBGTblVacaEmpl;
        const QModelIndex index = grid.model()->index(row, m_harness->column(field));
        // The cell is made current before it is edited, as a click would do. The result is null
        // when no editor opened, so callers cast it to the widget they expect and assert on that,
        // which also catches an editor of the wrong kind.
        grid.setCurrentIndex(index);
        grid.edit(index);
        return grid.indexWidget(index);
    }

    // Declared before the harness: members are destroyed in reverse order, so the form is made and
    // torn down while these settings are still in force.
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    std::unique_ptr<FormHarness> m_harness;
};

using FormLayoutTest = FormTest;

// FormLayoutTest is an alias of the fixture, which gives the layout tests a suite name of their
// own and so a separate list of backends at the end of the file. This one compares each control's
// parent, place, size and anchors with a table.
TEST_P(FormLayoutTest, ControlsLieWhereTheFormIsDesigned)
{
    struct Case {
        const char* name;
        const char* container;
        QRect bounds;
        Anchors anchors;
    };
    constexpr Anchors kLTR = Anchor::Left | Anchor::Top | Anchor::Right;
    // Positions are relative to the container. A width or height of -1 is not compared, and empty
    // anchors skip the anchor layout's checks, so LblItemActual is held to its width of 161 but
    // not to a height.
    const Case cases[] = {
        {"PgeProceso", "ScBFrmArea", {12, 25, 776, 243}, kLTR},
        {"MvFecIndi", "ScBFrmArea", {505, 210, 24, 24}, OMvGnProceOP::kTopLeft},
        {"MvFecPago", "ScBFrmArea", {481, 210, 24, 24}, OMvGnProceOP::kTopLeft},
        {"DBGTblVacaEmpl", "tsGrid", {0, 3, 768, 183}, kLTR},
        {"MvNTblVacaEmpl", "tsGrid", {531, 186, 234, 25}, Anchor::Top | Anchor::Right},
        {"grp1", "TbsProgreso", {22, 18, 723, 94}, kLTR},
        // Designed at 292; the page control's resize centres it at once.
        {"btnActualizar", "TbsProgreso", {341, 118, 94, 29}, OMvGnProceOP::kTopLeft},
        {"GgePorProc", "grp1", {17, 67, 690, 14}, kLTR},
        {"LblItemActual", "grp1", {546, 40, 161, -1}, kLTR},
        {"PnlOkCancel", "FrmNmPvaca", {191, 278, 314, 44}, Anchor::Bottom},
        {"BitBtnAcepta", "PnlOkCancel", {20, 9, 90, 28}, OMvGnProceOP::kTopLeft},
        {"MvDBQbe1", "PnlOkCancel", {116, 10, 90, 28}, OMvGnProceOP::kTopLeft},
        {"BitBtnErrores", "PnlOkCancel", {212, 9, 90, 28}, OMvGnProceOP::kTopLeft},
        {"BitBtnAyuda", "PnlOkCancel", {216, 56, 90, 28}, OMvGnProceOP::kTopLeft},
        {"BitBtnCancela", "PnlOkCancel", {212, 67, 90, 28}, OMvGnProceOP::kTopLeft},
        // Auto-sized labels: only their corner is designed.
        {"Label1", "ScBFrmArea", {16, 5, -1, -1}, {}},
        {"LblSubProc", "TbsProgreso", {22, 137, -1, -1}, {}},
        {"LblDesProc", "grp1", {17, 4, -1, -1}, {}},
        {"Label5", "grp1", {17, 24, -1, -1}, {}},
        {"LblNomEmpl", "grp1", {175, 24, -1, -1}, {}},
        {"Label16", "grp1", {17, 44, -1, -1}, {}},
        {"LblEllapsed", "grp1", {175, 44, -1, -1}, {}},
    };

    TFrmNmPvaca& f = form();
    f.show();
    // The table only holds at this size, since anchored controls move or stretch with the form.
    // Stopping here avoids a long list of failures with a single cause.
    ASSERT_EQ(f.size(), QSize(814, 454));
    // Each page's controls are measured while it shows.
    for (QWidget* page : {f.TbsProgreso, f.tsGrid}) {
        f.PgeProceso->setCurrentWidget(page);
        QApplication::processEvents();
        // Controls inside the page not on show are skipped and get their turn in the other pass.
        // Those outside both pages, such as PnlOkCancel, are checked in each pass.
        QWidget* hidden = page == f.tsGrid ? f.TbsProgreso : f.tsGrid;
        for (const Case& c : cases) {
            auto* widget = f.findChild<QWidget*>(QString::fromLatin1(c.name));
            ASSERT_NE(widget, nullptr) << c.name;
            if (hidden->isAncestorOf(widget))
                continue;
            SCOPED_TRACE(c.name);
            QWidget* container = widget->parentWidget();
            ASSERT_NE(container, nullptr);
            EXPECT_EQ(container->objectName(), QString::fromLatin1(c.container));
            EXPECT_EQ(widget->pos(), c.bounds.topLeft());
            if (c.bounds.width() >= 0) {
                EXPECT_EQ(widget->width(), c.bounds.width());
            }
            if (c.bounds.height() >= 0) {
                EXPECT_EQ(widget->height(), c.bounds.height());
            }
            if (c.anchors) {
                // The layout's stored bounds must agree with the place on screen. For
                // btnActualizar this means that the resize handler also moved the design position
                // to 341; otherwise a later layout pass could put the button back at 292.
                OMvGnProceOP::AnchorLayout& layout = OMvGnProceOP::anchorLayoutOf(*container);
                EXPECT_EQ(layout.anchors(widget), c.anchors);
                EXPECT_EQ(layout.designBounds(widget).topLeft(), c.bounds.topLeft());
            }
        }
    }
    // The list above ends with tsGrid, so the loop leaves the grid page in front.
    EXPECT_EQ(f.PgeProceso->currentWidget(), f.tsGrid);

    // Pictures are taken only when the environment variable names a directory; otherwise nothing
    // is typed or saved. It comes last because the added row and the shown tab would disturb the
    // measurements.
    if (const QByteArray dir = qgetenv("MORVAT_SCREENSHOTS"); !dir.isEmpty()) {
        typeRow(80012, rtl::EncodeDate(2019, 4, 1));
        f.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(u"form.png"_s));
        f.PgeProceso->setTabVisible(1, true);
        f.PgeProceso->setCurrentWidget(f.TbsProgreso);
        f.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(u"form-progreso.png"_s));
    }
}

TEST_P(FormLayoutTest, CaptionsFontsAndStatesAreTheDesigned)
{
    TFrmNmPvaca& f = form();
    EXPECT_EQ(f.windowTitle(),
              u"GESTION ADMON. DE REC. HUMANOS - Nómina - Programación de Vacaciones "
              u"Aplazadas/Causadas"_s);
    // The texts before any process has run, hence the counter at "0 de 0" and the empty elapsed
    // time. A run or a loading overwrites several of them.
    const std::pair<vcl::Label*, QString> captions[] = {
        {f.Label5, u"Último Empleado Liquidado:"_s},
        {f.LblNomEmpl, u"Último Empleado"_s},
        {f.Label16, u"Tiempo Transcurrido:"_s},
        {f.LblEllapsed, u""_s},
        {f.LblItemActual, u"0 de 0"_s},
        {f.LblDesProc, u""_s},
        {f.LblSubProc, u"..."_s},
    };
    for (const auto& [label, caption] : captions)
        EXPECT_EQ(label->caption(), caption) << label->objectName().toStdString();
    // The form is not shown in this test, so isVisible() would be false for every control.
    // isHidden() tells the ones hidden on purpose from those merely waiting for their window.
    EXPECT_TRUE(f.LblDesProc->isHidden());

    // The family is compared with what arialFont() gives here, not with a literal name.
    const QFont bold = vcl::arialFont(11, true);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{f.Label5, f.Label16, f.LblItemActual, f.GgePorProc}) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_EQ(widget->font().family(), bold.family());
        EXPECT_EQ(widget->font().pixelSize(), 11);
        EXPECT_TRUE(widget->font().bold());
    }
    // With a fixed width and right alignment, a growing count such as "100 de 250" extends to the
    // left and its right edge stays in place.
    EXPECT_FALSE(f.LblItemActual->autoSize());
    EXPECT_TRUE(f.LblItemActual->alignment() & Qt::AlignRight);

    EXPECT_EQ(f.GgePorProc->foreColor(), QColor(0, 255, 0));
    EXPECT_EQ(f.GgePorProc->maxValue(), 0);
    EXPECT_EQ(f.GgePorProc->progress(), 0);

    // Qt counts hidden tabs too, so this holds whether or not the statistics page is on show.
    EXPECT_EQ(f.PgeProceso->count(), 2);
    EXPECT_EQ(f.PgeProceso->tabText(0), u"Empleados a procesar"_s);
    EXPECT_EQ(f.PgeProceso->tabText(1), u"Estadísticas del proceso"_s);
    EXPECT_EQ(f.PgeProceso->currentWidget(), f.tsGrid);

    EXPECT_TRUE(f.MvNTblVacaEmpl->flat());
    EXPECT_EQ(f.MvNTblVacaEmpl->visibleButtons().size(), OMorvatOPR::kNavigateButtonCount);
    for (OMorvatOPR::TMvFecha* picker : {f.MvFecIndi, f.MvFecPago}) {
        EXPECT_TRUE(picker->isFlat());
        EXPECT_TRUE(picker->isHidden());
    }
    EXPECT_EQ(f.MvFecIndi->datField(), u"FEC_INDI"_s);
    EXPECT_EQ(f.MvFecPago->datField(), u"FEC_PAGO"_s);

    EXPECT_EQ(f.MvDBQbe1->property("Tag"), QVariant(1));
    EXPECT_EQ(f.BitBtnErrores->text(), u"&Errores"_s);
    EXPECT_FALSE(f.BitBtnErrores->isEnabled());
    EXPECT_EQ(f.btnActualizar->text(), u"Actualizar"_s);
    for (vcl::BitButton* button : {f.BitBtnErrores, f.btnActualizar}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->icon().pixmap(16, 16, QIcon::Normal).isNull());
        const QImage normal = button->icon().pixmap(16, 16, QIcon::Normal).toImage();
        const QImage greyed = button->icon().pixmap(16, 16, QIcon::Disabled).toImage();
        EXPECT_NE(normal, greyed);
        // Counts the visible pixels with a clear colour. A grey has equal red, green and blue and
        // so a saturation of 0, while pure red has 255; the limit of 40 lets a faint tint pass.
        // Alpha is tested apart, because QColor built from a pixel value drops it.
        int coloured = 0;
        for (int y = 0; y < greyed.height(); ++y) {
            for (int x = 0; x < greyed.width(); ++x)
                coloured += QColor(greyed.pixel(x, y)).hsvSaturation() > 40 &&
                            qAlpha(greyed.pixel(x, y)) > 0;
        }
        EXPECT_EQ(coloured, 0) << "the disabled image is grey";
    }

    // The command panel's tab order: the errors button is its fourth stop
    // (cancel and help, below the panel's height, are passed over by Tab).
    QList<QWidget*> stops;
    // Qt's focus chain is a ring through the whole window, so the walk keeps only the panel's own
    // children and ends when it is back at the accept button. The test comes after the step, as
    // the start is also the end.
    QWidget* widget = f.BitBtnAcepta;
    do {
        if (widget->parentWidget() == f.PnlOkCancel)
            stops << widget;
        widget = widget->nextInFocusChain();
    } while (widget != f.BitBtnAcepta);
    EXPECT_EQ(stops, (QList<QWidget*>{f.BitBtnAcepta, f.MvDBQbe1, f.BitBtnCancela, f.BitBtnErrores,
                                      f.BitBtnAyuda}));
}

// Cancel and help lie below the command panel's visible height: the keys a
// clerk presses reach only the buttons in sight.
TEST_P(FormLayoutTest, KeysReachOnlyTheCommandButtonsInSight)
{
    TFrmNmPvaca& f = form();
    f.show();
    // Qt reports a focus widget only in an active window, and the key presses below are sent to
    // whatever has the focus.
    QApplication::setActiveWindow(&f);
    QApplication::processEvents();
    // It starts disabled, and Tab would pass over it for that reason, which would hide what is
    // tested here.
    f.BitBtnErrores->setEnabled(true);
    const auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
        QApplication::processEvents();
    };

    f.BitBtnAcepta->setFocus();
    QList<QWidget*> reached;
    // Tab also stops at controls outside the panel, which are not recorded. The accept button
    // comes last because the walk starts on it and records it only on coming round again. The
    // limit of 40 presses ends the loop if the third button is never reached.
    for (int i = 0; i < 40 && reached.size() < 3; ++i) {
        press(QApplication::focusWidget(), Qt::Key_Tab, Qt::NoModifier);
        if (QApplication::focusWidget()->parentWidget() == f.PnlOkCancel &&
            !reached.contains(QApplication::focusWidget()))
            reached << QApplication::focusWidget();
    }
    // BitBtnCancela stands between the query and errors buttons in the focus chain, so its absence
    // here shows that it was passed over.
    EXPECT_EQ(reached, (QList<QWidget*>{f.MvDBQbe1, f.BitBtnErrores, f.BitBtnAcepta}));

    // Alt+C is the query's own: it opens the query by example at once, and
    // again on the next press; the form stays.
    const auto queriesAfterClick = [this](qsizetype expected) {
        // A button clicked from the keyboard shows itself pressed a moment first.
        const QDeadlineTimer deadline(2000);
        // Waits up to two seconds for the dialog, running events in short slices, and returns the
        // real count, so a dialog that did not open fails the comparison and does not hang the
        // test.
        while (dialogs().calls().size() < expected && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return dialogs().calls().size();
    };
    // The calls are cleared only once, so the counts expected below add up: one, two, then three.
    dialogs().clearCalls();
    press(f.BitBtnAcepta, Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(queriesAfterClick(1), 1);
    EXPECT_EQ(dialogs().calls()[0].kind, vcl::DialogKind::QueryByExample);
    EXPECT_NE(QApplication::focusWidget(), f.BitBtnCancela);
    press(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(queriesAfterClick(2), 2);
    // A button clicks when Space is released, so the press alone is not enough. The keys go to the
    // focused widget, so a third query shows that the focus is on the query button by then.
    press(QApplication::focusWidget(), Qt::Key_Space, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    EXPECT_EQ(queriesAfterClick(3), 3);
    EXPECT_TRUE(f.isVisible());
}

// Scrolling over the query by example must not change the operators the
// pointer passes; the operator the clerk is on still turns.
TEST_P(FormTest, TheWheelLeavesTheQueryOperatorsAloneUnlessFocused)
{
    vcl::QbeDialog dialog(form().MvDBQbe1->queryFields(), u"Consulta"_s);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();
    const QList<QComboBox*> operators = dialog.findChildren<QComboBox*>();
    // One operator takes the focus and at least one other must be left to scroll over, or the loop
    // below would check nothing.
    ASSERT_GE(operators.size(), 2);
    const auto turnWheel = [](QWidget& widget) {
        // One notch towards the user (-120), sent straight to the widget at its centre, as if the
        // pointer were resting on it. For a combo box that means the next entry down.
        const QPointF centre = QRectF(widget.rect()).center();
        QWheelEvent event(centre, widget.mapToGlobal(centre), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&widget, &event);
    };
    operators[0]->setFocus();
    for (QComboBox* op : operators.mid(1)) {
        const int before = op->currentIndex();
        turnWheel(*op);
        EXPECT_EQ(op->currentIndex(), before) << op->objectName().toStdString();
    }
    // The counterpart of the loop: without it, a dialog that swallowed every wheel event would
    // pass. The first operator needs an entry below its current one for the index to change.
    const int focused = operators[0]->currentIndex();
    turnWheel(*operators[0]);
    EXPECT_NE(operators[0]->currentIndex(), focused);
}

TEST_P(FormLayoutTest, GridShowsTheThirteenColumnsOfTheWorkTable)
{
    struct Column {
        const char* field;
        const char* title;
        int width;  // -1: the grid's default
        bool readOnly;
    };
    // In grid order, and the numbers further down lean on it: column 10 is PRO_CESA, with the pick
    // list, and columns 11 and 12 are the two dates, with the ellipsis button.
    const Column expected[] = {
        {"COD_EMPL", "Identificación", 70, true}, {"NOM_EMPL", "Nombres", -1, true},
        {"APE_EMPL", "Apellidos", -1, true},      {"NRO_CONT", "Contrato", 90, true},
        {"EST_VACA", "Est. Vac.", -1, true},      {"PER_DISF", "Período", 85, true},
        {"SEC_EMPL", "Est. Vac.", 110, true},     {"FEC_DESD", "Fecha Desde", 70, true},
        {"FEC_HAST", "Fecha Hasta", 70, true},    {"DIA_PEND", "Días Pend.", 85, true},
        {"PRO_CESA", "Proc.", -1, false},         {"FEC_INDI", "Fec. Inic. Disfrute", 63, false},
        {"FEC_PAGO", "Fecha Pago", 63, false},
    };
    vcl::DBGrid& grid = *form().DBGTblVacaEmpl;
    EXPECT_EQ(grid.dataSource(), data().DtsTblVacaEmpl);
    const QAbstractItemModel& model = *grid.model();
    ASSERT_EQ(model.columnCount(), 13);
    // The editable flag is read from a cell of row 0, so the table needs a row before the loop.
    typeRow(80012, rtl::EncodeDate(2019, 4, 1));
    for (int i = 0; i < 13; ++i) {
        const Column& c = expected[i];
        SCOPED_TRACE(c.field);
        EXPECT_EQ(grid.tableModel().fieldAt(i)->fieldName(), QString::fromLatin1(c.field));
        EXPECT_EQ(model.headerData(i, Qt::Horizontal).toString(), QString::fromUtf8(c.title));
        // A designed width goes through the grid's own conversion before it is compared, so 70 in
        // the table above need not be 70 pixels on screen.
        EXPECT_EQ(grid.columnWidth(i),
                  c.width < 0 ? grid.defaultColumnWidth(i) : grid.designedWidth(c.width));
        EXPECT_EQ(!(model.flags(model.index(0, i)) & Qt::ItemIsEditable), c.readOnly);
        const vcl::DBGridColumn& column = *grid.columnAt(i);
        // Read-only columns are painted grey; an editable one has an invalid QColor, meaning no
        // colour of its own, and shows the grid's background.
        EXPECT_EQ(column.color, c.readOnly ? QColor(0xE9, 0xE9, 0xE9) : QColor());
        const bool date = i >= 11;
        EXPECT_EQ(column.ellipsis, date);
        EXPECT_EQ(column.pickList,
                  i == 10 ? (QStringList{u"S - Si"_s, u"N - No"_s}) : QStringList());
    }
    EXPECT_EQ(grid.palette().color(QPalette::Base), vcl::infoBackgroundColor());
    EXPECT_EQ(grid.horizontalHeader()->font().family(), vcl::arialFont(11).family());
    EXPECT_EQ(grid.horizontalHeader()->font().pixelSize(), 11);
}

// The design's widths were measured in another font: every loaded value
// (dates, codes, numbers) must still show whole in its cell, and a cell's
// editor must show its value and its own parts whole.
TEST_P(FormLayoutTest, LoadedValuesFitTheirCellsAndEditors)
{
    TFrmNmPvaca& f = form();
    f.show();
    m_harness->queryByExample({FormHarness::equals(u"cod_empr"_s, u"7"_s)});
    vcl::DBGrid& grid = *f.DBGTblVacaEmpl;
    const QAbstractItemModel& model = *grid.model();
    // Without rows the loops below would have nothing to measure and the test would pass for
    // nothing.
    ASSERT_GT(model.rowCount(), 0);
    QApplication::processEvents();

    const QFontMetrics cells(grid.font());
    // The space Qt's common style leaves on each side of an item's text. With a focus margin of 2
    // it is 3, so a text must fit into the column's width less 6 pixels.
    const int textMargin =
        grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    for (int column = 0; column < model.columnCount(); ++column) {
        SCOPED_TRACE(grid.tableModel().fieldAt(column)->fieldName().toStdString());
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString text = model.index(row, column).data().toString();
            EXPECT_LE(cells.horizontalAdvance(text) + 2 * textMargin, grid.columnWidth(column))
                << '"' << text.toStdString() << '"';
        }
    }
    if (const QByteArray dir = qgetenv("MORVAT_SCREENSHOTS"); !dir.isEmpty())
        f.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(u"grid-loaded.png"_s));

    // The widest digits in the short date format, and a mark to show.
    db::ClientDataSet& table = *data().TblVacaEmpl;
    // The values are posted before any editor opens, so each editor starts from a stored row and
    // not from an edit still under way.
    table.first();
    table.edit();
    table.fieldByName(u"FEC_INDI"_s)->setAsDateTime(rtl::EncodeDate(2028, 8, 28));
    table.fieldByName(u"FEC_PAGO"_s)->setAsDateTime(rtl::EncodeDate(2028, 8, 28));
    table.fieldByName(u"PRO_CESA"_s)->setAsString(u"S"_s);
    table.post();
    for (const QString& field : {u"FEC_INDI"_s, u"FEC_PAGO"_s}) {
        SCOPED_TRACE(field.toStdString());
        auto* edit = qobject_cast<QLineEdit*>(openEditor(0, field));
        ASSERT_NE(edit, nullptr);
        QApplication::processEvents();
        ASSERT_FALSE(edit->text().isEmpty());
        // Qt shows an action placed inside a line edit as a tool button child. The text, with 2
        // pixels to spare, must end before that button's left edge.
        const auto* button = edit->findChild<QToolButton*>();
        ASSERT_NE(button, nullptr);
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 2, button->x())
            << "the text runs under the ellipsis button";
        EXPECT_LE(edit->geometry().right(), grid.viewport()->width());
        if (const QByteArray dir = qgetenv("MORVAT_SCREENSHOTS"); !dir.isEmpty())
            grid.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(field + u"-editor.png"_s));
        // Moving to another cell closes this editor, so the next field starts with a fresh one.
        grid.setCurrentIndex(grid.model()->index(0, 0));
    }

    auto* combo = qobject_cast<QComboBox*>(openEditor(0, u"PRO_CESA"_s));
    ASSERT_NE(combo, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(combo->currentText().isEmpty());
    // The size hint leaves room for the longest entry and the arrow, so a narrower combo would cut
    // off one or the other.
    EXPECT_GE(combo->width(), combo->sizeHint().width());
}

TEST_P(FormLayoutTest, GridEditorsStoreTheMarkAndRefuseATextThatIsNoDate)
{
    typeRow(80012, rtl::EncodeDate(2019, 4, 1));
    auto* combo = qobject_cast<QComboBox*>(openEditor(0, u"PRO_CESA"_s));
    ASSERT_NE(combo, nullptr);
    // setCurrentIndex() does not count as a choice by the user, so activated() is emitted by hand.
    // The list shows "S - Si" but the field must hold only "S", replacing the "N" that typeRow()
    // stored.
    combo->setCurrentIndex(combo->findText(u"S - Si"_s));
    emit combo->activated(combo->currentIndex());
    EXPECT_EQ(data().TblVacaEmpl->fieldByName(u"PRO_CESA"_s)->asString(), u"S"_s);

    dialogs().clearCalls();
    auto* edit = qobject_cast<QLineEdit*>(openEditor(0, u"FEC_INDI"_s));
    ASSERT_NE(edit, nullptr);
    edit->setText(u"1 de abril"_s);
    // Qt's own item delegates commit on Return through the event queue, so the events are run
    // before the dialog is looked for.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QApplication::processEvents();
    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls()[0].kind, vcl::DialogKind::Exception);
    EXPECT_EQ(dialogs().calls()[0].text, u"'1 de abril' no es una fecha y hora válida"_s);
    // The refused text leaves the stored date as it was typed in, 1 April.
    EXPECT_EQ(data().TblVacaEmpl->fieldByName(u"FEC_INDI"_s)->asDateTime(),
              rtl::EncodeDate(2019, 4, 1));
}

TEST_P(FormLayoutTest, EllipsisOpensThePickerOfItsOwnDateOnly)
{
    typeRow(80012, rtl::EncodeDate(2019, 4, 1));
    typeRow(80013, rtl::EncodeDate(2019, 5, 2));
    db::ClientDataSet& table = *data().TblVacaEmpl;
    struct Case {
        const char* field;
        const char* caption;
        const char* other;
    };
    const Case cases[] = {
        {"FEC_INDI", "Fec. Inic. Disfrute", "FEC_PAGO"},
        {"FEC_PAGO", "Fecha Pago", "FEC_INDI"},
    };
    // The first pass moves FEC_INDI to 3 June and FEC_PAGO must stay at 2 May. In the second the
    // roles change and FEC_INDI is already at 3 June, which is why the other date is read afresh
    // in each pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromLatin1(c.field);
        const QString other = QString::fromLatin1(c.other);
        dialogs().clearCalls();
        auto* edit = qobject_cast<QLineEdit*>(openEditor(1, field));
        ASSERT_NE(edit, nullptr);
        QAction* ellipsis = edit->findChild<QAction*>(u"ellipsis"_s);
        ASSERT_NE(ellipsis, nullptr);
        const rtl::DateTime otherBefore = table.fieldByName(other)->asDateTime();
        // The picker's answer is queued first, because triggering the action opens the dialog and
        // takes it at once.
        dialogs().queueDate(rtl::EncodeDate(2019, 6, 3));
        ellipsis->trigger();

        ASSERT_EQ(dialogs().calls().size(), 1);
        EXPECT_EQ(dialogs().calls()[0].kind, vcl::DialogKind::DatePicker);
        EXPECT_EQ(dialogs().calls()[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(table.currentPosition(), 1);
        // Back in browse state, so the picked date has been posted and is not left in a pending
        // edit.
        EXPECT_EQ(table.state(), db::DataSetState::Browse);
        EXPECT_EQ(table.fieldByName(field)->asDateTime(), rtl::EncodeDate(2019, 6, 3));
        EXPECT_EQ(table.fieldByName(other)->asDateTime(), otherBefore);
    }

    // Any other column: the handler opens nothing.
    dialogs().clearCalls();
    for (const QString& field : {u"NOM_EMPL"_s, u"PRO_CESA"_s, u"DIA_PEND"_s}) {
        form().DBGTblVacaEmpl->setCurrentIndex(
            form().DBGTblVacaEmpl->model()->index(0, m_harness->column(field)));
        // These columns show no ellipsis button to press, so the handler is called directly with
        // the grid as its sender.
        form().DBGTblVacaEmplEditButtonClick(form().DBGTblVacaEmpl);
    }
    EXPECT_TRUE(dialogs().calls().isEmpty());
}

TEST_P(FormTest, CompanyChangeRequeriesTheFourDatasetsInOrderAndKeepsTheRows)
{
    // Two rows typed by hand, which a change of company must leave in the work table.
    typeRow(80012, rtl::EncodeDate(2019, 4, 1));
    typeRow(80013, rtl::EncodeDate(2019, 5, 2));
    const QStringList opened{u"DtsGnEmpre(7)"_s, u"DtsPNmGprot(7)"_s, u"DtsPNmParco(7)"_s,
                             u"DtsPGnCalen(7)"_s};
    // The creation selected company 7 and ran the change once.
    for (const QString& entry : opened)
        EXPECT_EQ(serverLog().entries.count(entry), 1) << entry.toStdString();

    // Shown by hand so that the check on progresoVisible() below proves that the change hides the
    // page, and does not merely find it hidden.
    form().PgeProceso->setTabVisible(1, true);
    serverLog().entries.clear();
    m_harness->selectCompany(8);
    // Compares the whole log, so an extra request, a missing one or another order would all fail.
    // The entries are the same four as at creation, now with company 8.
    EXPECT_EQ(serverLog().entries, (QStringList{u"DtsGnEmpre(8)"_s, u"DtsPNmGprot(8)"_s,
                                                u"DtsPNmParco(8)"_s, u"DtsPGnCalen(8)"_s}));
    EXPECT_EQ(m_harness->application().tag(), 8);
    EXPECT_FALSE(form().progresoVisible());
    EXPECT_EQ(data().QryGnEmpre->fieldByName(u"COD_EMPR"_s)->asInteger(), 8);
    EXPECT_EQ(data().TblVacaEmpl->recordCount(), 2);
    EXPECT_TRUE(dialogs().calls().isEmpty());

    // The same company again: every dataset is open for it already.
    serverLog().entries.clear();
    // The index does not move this time, but the harness still emits activated(), so the handler
    // runs and has to find by itself that nothing needs asking again.
    m_harness->selectCompany(8);
    EXPECT_TRUE(serverLog().entries.isEmpty()) << serverLog().entries.join(u", "_s).toStdString();
    EXPECT_EQ(data().TblVacaEmpl->recordCount(), 2);
}

TEST_P(FormTest, ARequeryThatFailsStopsTheOnesAfterIt)
{
    // Set only now, after the form was created, so all four datasets are already open for company
    // 7 when the second of them starts to fail.
    serverLog().failingProvider = u"DtsPNmGprot"_s;
    serverLog().entries.clear();
    dialogs().clearCalls();
    m_harness->selectCompany(8);

    // The failed request is in the list because the recorder logs before it throws. The third and
    // fourth datasets were not asked.
    EXPECT_EQ(serverLog().entries, (QStringList{u"DtsGnEmpre(8)"_s, u"DtsPNmGprot(8)"_s}));
    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls()[0].kind, vcl::DialogKind::Exception);
    EXPECT_EQ(dialogs().calls()[0].text, u"Proveedor fuera de servicio: DtsPNmGprot"_s);
    // The dataset that failed is left closed, not holding the rows of the previous company.
    EXPECT_FALSE(data().QryNmGprot->active());
    // The later ones still hold the first company.
    EXPECT_EQ(data().QryNmParco->params()[0].value().toInteger(), 7);
    EXPECT_EQ(data().QryGnCalen->params()[0].value().toInteger(), 7);
}

TEST_P(FormTest, QueryByExampleEmptiesAndClosesTheWorkTable)
{
    db::ClientDataSet& table = *data().TblVacaEmpl;
    typeRow(80012, rtl::EncodeDate(2019, 4, 1));
    // Calls the handler itself and not the button's click, so no answer for the dialog has to be
    // queued for this part.
    form().MvDBQbe1Click(form().MvDBQbe1);
    EXPECT_FALSE(table.active());
    EXPECT_EQ(form().Label1->caption(), u"Número de registros : 0"_s);

    // Closed already: it is only closed again, and the cancelled query
    // leaves the contracts alone.
    dialogs().clearCalls();
    // The cancellation is queued first, since the click opens the dialog and waits for its answer.
    dialogs().queueQueryCancel();
    form().MvDBQbe1->click();
    EXPECT_FALSE(table.active());
    EXPECT_FALSE(data().QryNmPvaca->active());
    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls()[0].kind, vcl::DialogKind::QueryByExample);
}

TEST_P(FormLayoutTest, RefreshButtonIsCentredOnThePageControl)
{
    TFrmNmPvaca& f = form();
    f.show();
    // Half the page control's width, rounded down, less half the button's width of 94, which is
    // 47. So 776 gives 388 - 47 = 341, 777 gives the same 341, 780 gives 343 and 100 gives 3.
    const struct {
        int width;
        int left;
    } cases[] = {{776, 341}, {777, 341}, {780, 343}, {100, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Qt delivers a resize at once only to a visible widget and holds it back for a hidden
        // one, which is why the form is shown first.
        f.PgeProceso->resize(c.width, 243);
        EXPECT_EQ(f.btnActualizar->x(), c.left);
    }
    // The form's own resize reaches the page control through its anchors,
    // and a later layout pass keeps the button where the handler put it.
    f.resize(815, 454);
    QApplication::processEvents();
    // The form grew by one pixel, from 814 to 815, and the left and right anchors hand that pixel
    // on: 776 becomes 777.
    EXPECT_EQ(f.PgeProceso->width(), 777);
    f.PgeProceso->setCurrentWidget(f.TbsProgreso);
    QApplication::processEvents();
    // Bringing the page to the front and running the events gives its layout the chance to place
    // the button again. All four numbers are compared, so neither the height on the page nor the
    // size may have changed.
    EXPECT_EQ(f.btnActualizar->geometry(), QRect(341, 118, 94, 29));
    f.resize(834, 454);
    QApplication::processEvents();
    // The form is now 20 wider than designed, so the page control is 796 wide and the button
    // stands at 398 - 47 = 351.
    EXPECT_EQ(f.btnActualizar->x(), 796 / 2 - 47);
}

TEST_P(FormTest, ErrorsButtonShowsTheSessionsReport)
{
    dialogs().clearCalls();
    form().BitBtnErrores->click();
    EXPECT_TRUE(dialogs().calls().isEmpty()) << "a disabled button does nothing";

    // No process has run here, so the button is enabled by hand to reach its handler.
    form().BitBtnErrores->setEnabled(true);
    serverLog().entries.clear();
    form().BitBtnErrores->click();
    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls()[0].kind, vcl::DialogKind::ReportPreview);
    // Matched by the provider's name only, as the parameter in brackets is not known beforehand.
    // The report's data must be fetched exactly once.
    EXPECT_EQ(serverLog().entries.filter(u"DtsPGnDloge"_s).size(), 1);
    EXPECT_FALSE(m_harness->library().PaginasRptErrores().pageCount() == 0);
}

TEST_P(FormTest, RefreshRetargetsTheMonitorAndLeavesThePanelAsTheProcessLeftIt)
{
    // Before any arming there is no monitor and the button does nothing.
    gEstTimer.reset();
    form().btnActualizar->click();
    EXPECT_EQ(gEstTimer, nullptr);
    EXPECT_TRUE(dialogs().calls().isEmpty());

    // A snapshot of what a run or a loading writes on the statistics page, as texts, so that a
    // single comparison covers captions, gauge values and gauge colour.
    const auto panel = [this] {
        const TFrmNmPvaca& f = form();
        return QStringList{f.LblNomEmpl->caption(),
                           f.LblEllapsed->caption(),
                           f.LblItemActual->caption(),
                           f.LblSubProc->caption(),
                           QString::number(f.GgePorProc->progress()),
                           QString::number(f.GgePorProc->maxValue()),
                           f.GgePorProc->foreColor().name()};
    };
    // The monitor is local: a refresh, however often, asks the server
    // nothing and changes nothing on the panel.
    const auto refreshChangesNothing = [&] {
        const QStringList before = panel();
        serverLog().entries.clear();
        // Clicked three times, so that an effect which only builds up with repeated refreshes
        // would show as well.
        for (int click = 0; click < 3; ++click)
            form().btnActualizar->click();
        EXPECT_EQ(panel(), before);
        EXPECT_TRUE(serverLog().entries.isEmpty())
            << serverLog().entries.join(u", "_s).toStdString();
        // The monitor works on this computer's own values and its timer is stopped, so no later
        // tick can alter the panel or reach the server.
        EXPECT_TRUE(gEstTimer->local());
        EXPECT_FALSE(gEstTimer->timer().enabled());
    };

    // Rows typed in and run: retargeted to the connection and the session.
    typeRow(104, rtl::EncodeDate(2019, 4, 1));
    m_harness->accept();
    // The run is what arms the monitor; before it, the pointer was null and the refresh had
    // nothing to act on.
    ASSERT_NE(gEstTimer, nullptr);
    EXPECT_EQ(form().LblItemActual->caption(), u"1 de 1"_s) << "the run's last progress";
    {
        SCOPED_TRACE("after a run of typed-in rows");
        refreshChangesNothing();
    }
    // Checked after the clicks, because the refresh is what sets the target: the form's connection
    // and the session's own number after a run.
    EXPECT_EQ(gEstTimer->connection(), form().DCOMCnction);
    EXPECT_EQ(gEstTimer->sessionId(), OMvGnProceOP::gInSessionID);

    // The next run's progress is timed on this computer: its own start is
    // the one time it asks the server for.
    serverLog().entries.clear();
    // Runs the same row again, with the monitor already armed by the first run.
    m_harness->accept();
    EXPECT_EQ(serverLog().entries.count(u"BuscarFechaServidor"_s), 1)
        << serverLog().entries.join(u", "_s).toStdString();

    // After a loading: no connection and session 666.
    m_harness->queryByExample({FormHarness::equals(u"cod_empr"_s, u"7"_s)});
    // The flag a loading leaves set; with it the refresh points the monitor at no connection and
    // session 666, where after a run it used the form's connection.
    ASSERT_TRUE(form().actualiza());
    const int loaded = form().GgePorProc->maxValue();
    // An empty loading would also give equal numbers ("0 de 0") and so prove nothing.
    ASSERT_GT(loaded, 0);
    // arg() fills both places at once, so five loaded rows would read "5 de 5".
    EXPECT_EQ(form().LblItemActual->caption(), u"%1 de %1"_s.arg(loaded));
    EXPECT_FALSE(form().LblNomEmpl->caption().isEmpty()) << "the loading's last employee";
    {
        SCOPED_TRACE("after a loading");
        refreshChangesNothing();
    }
    EXPECT_EQ(gEstTimer->connection(), nullptr);
    EXPECT_EQ(gEstTimer->sessionId(), 666);
}

// The layout tests look at the form and not at the database, so they run on SQLite alone. The
// FormTest suite is handed to the macro that covers the backends and the network, because its
// tests follow requests to the server.
INSTANTIATE_TEST_SUITE_P(SQLite, FormLayoutTest, ::testing::Values(Backend::Sqlite));
MORVAT_INSTANTIATE_BACKENDS_AND_NETWORK(FormTest);

}  // namespace
