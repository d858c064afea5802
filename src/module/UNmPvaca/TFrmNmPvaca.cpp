#include "module/UNmPvaca/TFrmNmPvaca.h"

#include <QFrame>

#include "db/ClientDataSet.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "packages/OMorvatOPR/TMvNotas.h"
#include "packages/OMvGnProceOP/AnchorLayout.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "rtl/Exception.h"
#include "vcl/Application.h"
#include "vcl/BitButton.h"

namespace {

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

}  // namespace

TFrmNmPvaca::TFrmNmPvaca(QWidget* parent) : TFrmFormaProcesos(parent)
{
    setObjectName(QStringLiteral("FrmNmPvaca"));
    setWindowTitle(QStringLiteral(
        "GESTION ADMON. DE REC. HUMANOS - Nómina - Programación de Vacaciones Aplazadas/Causadas"));
    resize(kDesignSize);

    DCOMCnction->setServerGuid(QStringLiteral("{9AF20D3D-2980-4730-8786-6358DF1B2DF2}"));
    DCOMCnction->setServerName(QStringLiteral("MNmPvaca.MNmPvacaDmr"));
    NotasMorvat->setTituloForma(QStringLiteral("Programación de Vacaciones Aplazadas/Causadas"));
    NotasMorvat->setForma(QStringLiteral("FrmNmPvaca"));

    Ugnproce::AnchorLayout& form = Ugnproce::AnchorLayoutOf(*this);
    form.place(PnlOkCancel, {191, 278, 314, 44}, form.anchors(PnlOkCancel));
    Ugnproce::AnchorLayout& commands = Ugnproce::AnchorLayoutOf(*PnlOkCancel);
    commands.setDesignSize({314, 44});
    commands.place(BitBtnAcepta, {20, 9, 90, 28});
    commands.place(MvDBQbe1, {116, 10, 90, 28});
    commands.place(BitBtnAyuda, {216, 56, 90, 28});
    commands.place(BitBtnCancela, {212, 67, 90, 28});
}

TFrmNmPvaca::~TFrmNmPvaca() = default;

void TFrmNmPvaca::FormCreate(QObject* Sender)
{
    const QString query = QStringLiteral("QryNmPvaca");
    auto& vacaciones = dataModule<TDtmNmPvaca>(QStringLiteral("DtmNmPvaca"));
    if (auto* dataSet = qobject_cast<db::ClientDataSet*>(vcl::FindComponent(vacaciones, query)))
        MvDBQbe1->SetDataset(dataSet);
    Ugnproce::gStNombProg = kNombProg.toString();

    TFrmFormaProcesos::FormCreate(Sender);

    auto& libreria = dataModule<TDtmGnLibre>(QStringLiteral("DtmGnLibre"));
    libreria.gStCodUsua = Ugnproce::gStCodiUsua;
    libreria.gStCodProg = Ugnproce::gStNombProg;
    libreria.gStTituloRpt = kTituloRpt.toString();
    libreria.gStRptDefinicion.clear();
    gBoActualiza = false;
}
