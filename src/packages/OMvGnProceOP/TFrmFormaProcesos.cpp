/*
 * Builds the window that process forms derive from and connects it to its application server. The
 * constructor only creates, places and wires the controls; FormCreate then takes the session from
 * the host globals, connects, gets a session number and fills the company list. The selected
 * company lives in the combo box as item data, and the application's Tag and the status bar are
 * refreshed from it by cmbEmpresaChange. Derived forms reach the server through
 * ExecRemoteFunction, which uses the same connection.
 */
#include "packages/OMvGnProceOP/TFrmFormaProcesos.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStatusBar>

#include <algorithm>
#include <array>

#include "db/Field.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "packages/OMorvatOPR/TMvNotas.h"
#include "packages/OMvGnProceOP/AnchorLayout.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"
#include "vcl/BitButton.h"
#include "vcl/Dialogs.h"

namespace OMvGnProceOP {

namespace {

// Every company for the selector; the client statement provider runs it
// read-only.
constexpr QStringView kCompaniesProvider = u"DtsPTemporal";
// ORDER BY matters beyond looks: fillCompanies keeps the row order and picks item 0 for a blank
// gStParEmp, so the default company is the one with the lowest code.
constexpr QStringView kCompaniesStatement =
    u"SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE "
    u"ORDER BY COD_EMPR";

constexpr QStringView kSessionMethod = u"ObtenerSesion";

// Hands the component back so that it can be created and named in one expression, as the const
// members need in the constructor's initialiser list.
template <class T>
T* named(T* component, const QString& name)
{
    component->setObjectName(name);
    return component;
}

QFrame* panel(QWidget* parent, const QString& name)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

vcl::BitButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    return named(new vcl::BitButton(caption, parent), name);
}

// Turns " ana " into "ANA". The length is checked last because trimming can shorten the text and
// upper-casing can lengthen it ("ß" becomes "SS").
QString userCodeOf(const QString& user)
{
    const QString code = user.trimmed().toUpper();
    if (code.isEmpty())
        throw rtl::Exception(QStringLiteral("No se indicó el usuario de la sesión."));
    if (code.size() > TFrmFormaProcesos::kMaxUserCode) {
        throw rtl::Exception(
            QStringLiteral(
                "El código de usuario \"%1\" tiene %2 caracteres; se admiten a lo sumo %3.")
                .arg(code)
                .arg(code.size())
                .arg(TFrmFormaProcesos::kMaxUserCode));
    }
    return code;
}

// The braces fill SessionValues by position, so this order must follow the order of its fields.
remote::SessionValues sessionValues()
{
    return {gStProtocolo, gStAliasCnx, gStParSrv, gStParUsu,
            gStParPas,    gStParEmp,   gStParHpv, gStVersionCliente};
}

}  // namespace

// Members are initialised in the order the header declares them, not the order written here. Each
// panel must stay declared before the controls that take it as parent, or they would receive an
// unset pointer.
TFrmFormaProcesos::TFrmFormaProcesos(QWidget* parent)
    : QWidget(parent),
      DCOMCnction(named(new OMorvatOPR::LvDCOMConnection(this), QStringLiteral("DCOMCnction"))),
      CdsGnEmpre(named(new OMorvatOPR::LvClientDataSet(this), QStringLiteral("CdsGnEmpre"))),
      ScBFrm(named(new QScrollArea(this), QStringLiteral("ScBFrm"))),
      PnlOkCancel(panel(this, QStringLiteral("PnlOkCancel"))),
      BitBtnAcepta(button(PnlOkCancel, QStringLiteral("BitBtnAcepta"), QStringLiteral("&Aceptar"))),
      MvDBQbe1(named(new OMorvatOPR::TMvDBQbe(PnlOkCancel), QStringLiteral("MvDBQbe1"))),
      BitBtnCancela(
          button(PnlOkCancel, QStringLiteral("BitBtnCancela"), QStringLiteral("&Cancelar"))),
      BitBtnAyuda(button(PnlOkCancel, QStringLiteral("BitBtnAyuda"), QStringLiteral("A&yuda"))),
      PnlProgreso(panel(this, QStringLiteral("PnlProgreso"))),
      ProgressBar1(named(new QProgressBar(PnlProgreso), QStringLiteral("ProgressBar1"))),
      PnlEmpresa(panel(this, QStringLiteral("PnlEmpresa"))),
      LblEmpresa(
          named(new QLabel(QStringLiteral("Empresa:"), PnlEmpresa), QStringLiteral("LblEmpresa"))),
      cmbEmpresa(named(new QComboBox(PnlEmpresa), QStringLiteral("cmbEmpresa"))),
      StatusBar1(named(new QStatusBar(this), QStringLiteral("StatusBar1"))),
      NotasMorvat(named(new OMorvatOPR::TMvNotas(this), QStringLiteral("NotasMorvat")))
{
    setObjectName(QStringLiteral("FrmFormaProcesos"));
    setWindowTitle(QStringLiteral("GESTION ADMON. DE REC. HUMANOS"));
    resize(kDesignSize);

    CdsGnEmpre->setRemoteServer(DCOMCnction);
    CdsGnEmpre->setProviderName(kCompaniesProvider.toString());
    CdsGnEmpre->setCommandText(kCompaniesStatement.toString());

    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    cmbEmpresa->setEditable(false);
    StatusBar1->setSizeGripEnabled(false);

    layOut();
    wireHandlers();
}

TFrmFormaProcesos::~TFrmFormaProcesos() = default;

void TFrmFormaProcesos::layOut()
{
    AnchorLayout& form = *new AnchorLayout(this, kDesignSize);
    form.place(ScBFrm, {0, 0, 814, 274}, kAllSides);
    form.place(PnlOkCancel, {191, 278, 410, 44}, Anchor::Bottom);
    // The three lower bands touch one another down to the design height: 335 + 24 = 359, 359 + 76
    // = 435, 435 + 19 = 454. Changing one height means moving the bands below it.
    form.place(PnlProgreso, {0, 335, 814, 24}, Anchor::Left | Anchor::Right | Anchor::Bottom);
    form.place(PnlEmpresa, {0, 359, 814, 76}, Anchor::Left | Anchor::Right | Anchor::Bottom);
    form.place(StatusBar1, {0, 435, 814, 19}, Anchor::Left | Anchor::Right | Anchor::Bottom);

    // The scroll box's area never shrinks below its design: a smaller frame
    // scrolls the form's controls instead of squeezing them.
    constexpr QSize kScrollDesign{814, 274};
    // Created without a parent because setWidget below makes the scroll box its owner.
    auto* area = named(new QWidget, QStringLiteral("ScBFrmArea"));
    new AnchorLayout(area, kScrollDesign);
    area->setMinimumSize(kScrollDesign);
    ScBFrm->setFrameShape(QFrame::NoFrame);
    // Lets the area grow with the scroll box; otherwise it would keep its own size and controls
    // anchored to its right or bottom edge would not follow the frame.
    ScBFrm->setWidgetResizable(true);
    ScBFrm->setWidget(area);

    AnchorLayout& commands = *new AnchorLayout(PnlOkCancel, {410, 44});
    commands.place(BitBtnAcepta, {20, 9, 90, 28});
    commands.place(MvDBQbe1, {116, 9, 90, 28});
    commands.place(BitBtnCancela, {212, 9, 90, 28});
    commands.place(BitBtnAyuda, {308, 9, 90, 28});

    AnchorLayout& progress = *new AnchorLayout(PnlProgreso, {814, 24});
    progress.place(ProgressBar1, {8, 3, 798, 18}, Anchor::Left | Anchor::Top | Anchor::Right);

    AnchorLayout& company = *new AnchorLayout(PnlEmpresa, {814, 76});
    company.place(LblEmpresa, {16, 14, 60, 16});
    company.place(cmbEmpresa, {80, 10, 420, 24});
}

void TFrmFormaProcesos::wireHandlers()
{
    MvDBQbe1->onClick = [this](QObject& sender) { MvDBQbe1Click(&sender); };
    // A call through a pointer to a virtual member still dispatches virtually, so a derived form's
    // override runs although the base constructor does the wiring.
    const std::array<std::pair<vcl::BitButton*, void (TFrmFormaProcesos::*)(QObject*)>, 3> clicks =
        {{
            {BitBtnAcepta, &TFrmFormaProcesos::BitBtnAceptaClick},
            {BitBtnCancela, &TFrmFormaProcesos::BitBtnCancelaClick},
            {BitBtnAyuda, &TFrmFormaProcesos::BitBtnAyudaClick},
        }};
    for (const auto& [sender, handler] : clicks) {
        // The button and the handler are captured by value, as the table they come from is gone
        // once this method returns.
        connect(sender, &QAbstractButton::clicked, this,
                [this, sender, handler] { vcl::runGuarded([&] { (this->*handler)(sender); }); });
    }
    // Only the user's choice is a change; filling the list is not.
    connect(cmbEmpresa, &QComboBox::activated, this,
            [this] { vcl::runGuarded([this] { cmbEmpresaChange(cmbEmpresa); }); });
}

void TFrmFormaProcesos::FormCreate(QObject*)
{
    // Comes first so that a refused user stops the creation before the server is contacted; the
    // global keeps its earlier value in that case.
    gStCodiUsua = userCodeOf(gStParUsu);

    // Session and server identity are set before open(), since connecting uses them to find and
    // start the server.
    DCOMCnction->setSession(sessionValues());
    // A blank identity is not passed on, so DCOMCnction keeps whatever it already holds for it.
    if (!gStServerGUID.trimmed().isEmpty())
        DCOMCnction->setServerGuid(gStServerGUID);
    if (!gStServerName.trimmed().isEmpty())
        DCOMCnction->setServerName(gStServerName);
    DCOMCnction->open();

    // Must precede showSessionState, which displays the number. When the call raises, the global
    // is left unchanged and no company is loaded.
    gInSessionID = DCOMCnction->call(kSessionMethod.toString(), {}).toInteger();

    fillCompanies();
    // Needed for the case without a selected company, where the handler below does not run and the
    // status bar would stay blank.
    showSessionState();
    // Selecting an item from code does not emit activated, so the handler is called directly to
    // store the initial company in the Tag.
    if (cmbEmpresa->currentIndex() >= 0)
        cmbEmpresaChange(this);
}

void TFrmFormaProcesos::fillCompanies()
{
    CdsGnEmpre->close();
    CdsGnEmpre->open();
    cmbEmpresa->clear();
    for (CdsGnEmpre->first(); !CdsGnEmpre->eof(); CdsGnEmpre->next()) {
        const std::int32_t code = CdsGnEmpre->fieldByName(QStringLiteral("COD_EMPR"))->asInteger();
        const QString name =
            CdsGnEmpre->fieldByName(QStringLiteral("NOM_EMPR"))->asString().trimmed();
        // The code is kept as item data, so lookups use the number and not the caption: code 5
        // named "NORTE" shows as "5 - NORTE" and carries 5. The name is inserted last, so a
        // percent sign followed by a digit in it is not taken for a placeholder.
        cmbEmpresa->addItem(QStringLiteral("%1 - %2").arg(code).arg(name), code);
    }
    // The loop leaves the dataset past its last row; this puts it back on the first one for later
    // readers.
    CdsGnEmpre->first();

    const QString wanted = gStParEmp.trimmed();
    if (wanted.isEmpty()) {
        // With an empty list the index is -1, which the rest of the form reads as no company.
        cmbEmpresa->setCurrentIndex(cmbEmpresa->count() > 0 ? 0 : -1);
        return;
    }
    std::int64_t code = 0;
    // The company is matched as a number. "12" selects the item whose data is 12; findData answers
    // -1 when there is none, and text such as "abc" gives -1 as well, so neither falls back to the
    // first company.
    const bool numeric = rtl::TryStrToInt64(wanted, code);
    cmbEmpresa->setCurrentIndex(numeric ? cmbEmpresa->findData(static_cast<std::int32_t>(code))
                                        : -1);
}

void TFrmFormaProcesos::cmbEmpresaChange(QObject*)
{
    // Without an application object there is no Tag to write, but the status bar is still updated.
    if (vcl::Application* application = vcl::Application::instance())
        application->setTag(selectedCompany());
    showSessionState();
}

void TFrmFormaProcesos::MvDBQbe1Click(QObject*) {}

void TFrmFormaProcesos::BitBtnAceptaClick(QObject*) {}

void TFrmFormaProcesos::BitBtnCancelaClick(QObject*)
{
    // Sends a close event, which a derived form can refuse. Closing hides the form; it deletes it
    // only if WA_DeleteOnClose is set, which this class does not do.
    close();
}

void TFrmFormaProcesos::BitBtnAyudaClick(QObject*)
{
    // Both texts go into one arg call, which replaces the placeholders in a single pass; a title
    // containing "%2" is therefore shown as it is.
    vcl::Dialogs::current().information(
        QStringLiteral("%1\nFormulario: %2").arg(TituloProceso(), NotasMorvat->forma()),
        QStringLiteral("Ayuda"));
}

std::int32_t TFrmFormaProcesos::ExecRemoteFunction(const QString& pStFuncion,
                                                   const rtl::Variant& pVaDatos,
                                                   rtl::Variant& pVaResultado, QString& pStMensaje)
{
    // The remote function's argument order: 0 is the payload, 1 receives the result and 2 the
    // message. The server writes into this array, so the out values are read after the call; if
    // the call raises, the caller's variables stay untouched.
    std::array<rtl::Variant, 3> args = {pVaDatos, rtl::Variant(), rtl::Variant()};
    const std::int32_t answer = DCOMCnction->call(pStFuncion, args).toInteger();
    pVaResultado = args[1];
    // The result and message are handed over whatever the answer is, so a message can accompany a
    // 0.
    pStMensaje = args[2].isEmptyOrNull() ? QString() : args[2].toString();
    // Makes sure a failure has a text to show: a function "Calcular" answering 3 with a blank
    // message yields "La función remota Calcular respondió 3 sin indicar el motivo."
    if (answer != 0 && pStMensaje.trimmed().isEmpty()) {
        pStMensaje = QStringLiteral("La función remota %1 respondió %2 sin indicar el motivo.")
                         .arg(pStFuncion)
                         .arg(answer);
    }
    return answer;
}

void TFrmFormaProcesos::CambiarTamano(std::int32_t pInAncho, std::int32_t pInAlto)
{
    resize(std::max(pInAncho, 0), std::max(pInAlto, 0));
}

void TFrmFormaProcesos::CambiarAltura(std::int32_t pInAlto)
{
    resize(width(), std::max(pInAlto, 0));
}

QString TFrmFormaProcesos::TituloProceso() const
{
    return NotasMorvat->tituloForma().isEmpty() ? windowTitle() : NotasMorvat->tituloForma();
}

std::int32_t TFrmFormaProcesos::selectedCompany() const
{
    // Reads the number fillCompanies stored with the item, so it does not depend on how the
    // caption is written.
    return cmbEmpresa->currentIndex() < 0 ? 0 : cmbEmpresa->currentData().toInt();
}

void TFrmFormaProcesos::showSessionState()
{
    // Reads the globals and the combo box afresh, so it has to be called after either changes. A
    // typical text is "Usuario: ANA    Sesión: 41    Empresa: 5 - NORTE".
    const QString company =
        cmbEmpresa->currentIndex() < 0 ? QStringLiteral("(ninguna)") : cmbEmpresa->currentText();
    StatusBar1->showMessage(QStringLiteral("Usuario: %1    Sesión: %2    Empresa: %3")
                                .arg(gStCodiUsua)
                                .arg(gInSessionID)
                                .arg(company));
}

}  // namespace OMvGnProceOP
