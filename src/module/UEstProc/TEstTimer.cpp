#include "module/UEstProc/TEstTimer.h"

#include <QColor>

#include <array>

#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "remote/Connection.h"
#include "rtl/Variant.h"
#include "vcl/Application.h"
#include "vcl/Dialogs.h"
#include "vcl/Gauge.h"
#include "vcl/Label.h"
#include "vcl/Sleep.h"
#include "vcl/Timer.h"

using UGnLibre::TDtmGnLibre;

using namespace Qt::StringLiterals;

namespace UEstProc {

namespace {

struct ParametroRegistro {
    QStringView nombre;
    db::FieldType tipo;
};

// The two text parameters stay unassigned: the provider then selects every
// program and user of the session.
constexpr std::array<ParametroRegistro, 4> kParametros = {{
    {u"PSM_COD_EMPR", db::FieldType::SmallInt},
    {u"PIN_RMT_IPRO", db::FieldType::Integer},
    {u"PST_COD_PROG", db::FieldType::String},
    {u"PST_COD_USUA", db::FieldType::String},
}};

}  // namespace

// The register row as the panel shows it, read whole before the panel
// changes so that a missing field or a failed server call leaves it as it was.
struct TEstTimer::Registro {
    double codEmpl = 0;
    QString empleado;
    std::int32_t numRgpr = 0;
    QString desRgpr;
    std::int32_t nroRegi = 0;
    QString tiempo;
};

TEstTimer::TEstTimer() : m_libreria(std::make_unique<TDtmGnLibre>(nullptr))
{
    timer();
}

TEstTimer::~TEstTimer()
{
    delete FTimer.data();
}

vcl::Timer& TEstTimer::timer()
{
    if (!FTimer) {
        QObject* owner = vcl::Application::instance();
        FTimer = new vcl::Timer(owner ? owner : this);
        FTimer->setEnabled(false);
        FTimer->setInterval(kIntervalo);
        // Nothing of the exception family may unwind through the event loop:
        // a failed tick shows its error the way the platform shows a failed
        // event, and the next tick tries again.
        FTimer->onTimer = [this](vcl::Timer& sender) {
            vcl::runGuarded([&] { TimerActualizar(&sender); });
        };
    }
    return *FTimer;
}

void TEstTimer::TimerActualizar(QObject*)
{
    ActEstado();
}

void TEstTimer::tomarPanel(vcl::Gauge& barra, vcl::Label& info, vcl::Label& tiempo,
                           vcl::Label& itemActual, vcl::Label* desProc)
{
    FBarra = &barra;
    FLblInfo = &info;
    FLblTiempo = &tiempo;
    FLblItemActual = &itemActual;
    if (desProc)
        FLblDesProc = desProc;
}

bool TEstTimer::panelVivo() const
{
    return FBarra && FLblInfo && FLblTiempo && FLblItemActual;
}

remote::Connection* TEstTimer::connection() const
{
    return FDComCnction.data();
}

void TEstTimer::ActEstado()
{
    refrescar(Pintado::ProcesarEventos);
}

void TEstTimer::RepintarLocal()
{
    if (FBoLocal)
        refrescar(Pintado::SoloPanel);
}

void TEstTimer::refrescar(Pintado pintado)
{
    if (!panelVivo())
        return;
    db::DataSet* tabla = abrirRegistro();
    if (!tabla)
        return;
    const db::Field& codEmpl = *tabla->fieldByName(u"COD_EMPL"_s);
    if (codEmpl.asFloat() != 0) {
        Registro registro;
        registro.codEmpl = codEmpl.asFloat();
        registro.empleado =
            codEmpl.asString() + u' ' + tabla->fieldByName(u"NOM_EMPL"_s)->asString().trimmed();
        registro.numRgpr = tabla->fieldByName(u"NUM_RGPR"_s)->asInteger();
        registro.desRgpr = tabla->fieldByName(u"DES_RGPR"_s)->asString().trimmed();
        registro.nroRegi = tabla->fieldByName(u"NRO_REGI"_s)->asInteger();
        registro.tiempo = m_libreria->TimeEllapsed(FDtHorInic, horaFinal());
        mostrar(registro, pintado);
    }
    if (!FBoLocal) {
        vcl::Sleep(kPausa);
        vcl::Sleep(kPausa);
    }
}

db::DataSet* TEstTimer::abrirRegistro()
{
    if (!FBoLocal) {
        abrirRemoto();
        return FCdsGnRgpro.get();
    }
    if (!FKdsGnRgpro || !FKdsGnRgpro->findField(u"COD_EMPL"_s))
        return nullptr;
    return FKdsGnRgpro.get();
}

void TEstTimer::abrirRemoto()
{
    OMorvatOPR::LvClientDataSet& cds = *FCdsGnRgpro;
    cds.close();
    cds.setRemoteServer(FDComCnction.data());
    cds.setProviderName(kProveedor.toString());
    db::Params& params = cds.params();
    if (params.isEmpty()) {
        for (const ParametroRegistro& parametro : kParametros)
            params.createParam(parametro.tipo, parametro.nombre.toString());
    }
    params.paramByName(u"PSM_COD_EMPR"_s).setAsSmallInt(FCodEmpr);
    params.paramByName(u"PIN_RMT_IPRO"_s).setAsInteger(FInSessionID);
    cds.open();
}

rtl::DateTime TEstTimer::horaFinal()
{
    // A local monitor's start is read from this computer's clock, so the
    // span is measured to that clock too, whatever connection a retarget
    // left it: a repaint in the middle of a loop must not wait on the server.
    if (FBoLocal)
        return rtl::Now();
    return FDComCnction->call(kMetodoFecha.toString(), {}).toDate();
}

void TEstTimer::mostrar(const Registro& registro, Pintado pintado)
{
    FLblInfo->setCaption(registro.empleado);
    FLblTiempo->setCaption(registro.tiempo);
    if (registro.numRgpr > 0 && registro.numRgpr != FCantRegis) {
        FCantRegis = registro.numRgpr;
        FBarra->setMaxValue(FCantRegis);
    }
    if (FLblDesProc && !registro.desRgpr.isEmpty())
        FLblDesProc->setCaption(registro.desRgpr);
    FBarra->setProgress(registro.nroRegi);
    FLblItemActual->setCaption(u"%1 de %2"_s.arg(registro.nroRegi).arg(FCantRegis));
    avanzarColor();
    pintarColor();
    FBarra->repaint();
    if (pintado == Pintado::ProcesarEventos) {
        vcl::Application::processMessages();
    } else {
        for (QWidget* etiqueta :
             {static_cast<QWidget*>(FLblInfo.data()), static_cast<QWidget*>(FLblTiempo.data()),
              static_cast<QWidget*>(FLblItemActual.data()),
              static_cast<QWidget*>(FLblDesProc.data())}) {
            if (etiqueta)
                etiqueta->repaint();
        }
    }
    FCodEmpl = registro.codEmpl;
}

void TEstTimer::avanzarColor()
{
    const int maximo = FBarra->maxValue();
    // An empty process has no ratio; it stays in the first half.
    const double avance = maximo != 0 ? static_cast<double>(FBarra->progress()) / maximo : 0;
    if (avance > 0.5) {
        FColorVerde -= FPasosDeColor;
        if (!(FColorVerde >= 0))
            FColorVerde = 0;
    } else {
        FColorRojo += FPasosDeColor;
        if (FColorRojo > 255)
            FColorRojo = 255;
    }
}

void TEstTimer::pintarColor()
{
    FBarra->setForeColor(QColor(static_cast<int>(FColorRojo), static_cast<int>(FColorVerde), 0));
}

}  // namespace UEstProc
