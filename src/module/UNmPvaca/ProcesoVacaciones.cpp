// The processing run: the marked rows of the work table, submitted to the
// application server one by one.
#include <optional>

#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/ProgresoLocal.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "packages/OMorvatOPR/TMvNavegador.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "rtl/Exception.h"
#include "vcl/Application.h"
#include "vcl/BitButton.h"
#include "vcl/Dialogs.h"

using DNmPvaca::TDtmNmPvaca;
using UGnLibre::TDtmGnLibre;

using namespace Qt::Literals::StringLiterals;

namespace UNmPvaca {

namespace {

// A null number or date goes to the server as 0 (the date 30 December 1899),
// a null text as the empty text.
rtl::Variant entero(const db::Field& field)
{
    return rtl::Variant(field.isNull() ? 0 : field.asInteger());
}

rtl::Variant flotante(const db::Field& field)
{
    return rtl::Variant(field.isNull() ? 0.0 : field.asFloat());
}

rtl::Variant fecha(const db::Field& field)
{
    return rtl::Variant::FromDate(field.isNull() ? 0.0 : field.asDateTime());
}

rtl::Variant texto(const db::Field& field)
{
    return rtl::Variant(field.asString());
}

// The outer trim removes the joining space when either part is empty: an empty NOM_EMPL with
// APE_EMPL "PEREZ" gives "PEREZ", not " PEREZ".
QString nombreCompleto(const db::DataSet& fila)
{
    return (fila.fieldByName(u"NOM_EMPL"_s)->asString().trimmed() + u' ' +
            fila.fieldByName(u"APE_EMPL"_s)->asString().trimmed())
        .trimmed();
}

// The failure of the row at the cursor, with a second line naming the row,
// so that the clerk finds what to correct among thousands; the cursor, and
// with it the grid, stays on the row.
[[noreturn]] void fallaDeLaFila(const db::DataSet& fila, const rtl::Exception& falla)
{
    // All four texts go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%2" inside the failure's own message would be taken for a place to fill.
    throw rtl::Exception(u"%1\nEmpleado: %2 - %3, Contrato: %4"_s.arg(
        falla.message(), fila.fieldByName(u"COD_EMPL"_s)->asString(), nombreCompleto(fila),
        fila.fieldByName(u"NRO_CONT"_s)->asString().trimmed()));
}

rtl::Variant arreglo(const QList<rtl::Variant>& elementos)
{
    // The bounds are inclusive, hence the minus one: twelve elements give an array from 0 to 11.
    // Elements keep the list's order, and that order is all that tells one value from another, as
    // no names travel with them.
    rtl::Variant datos = rtl::Variant::Array(0, static_cast<int>(elementos.size()) - 1);
    for (int i = 0; i < elementos.size(); ++i)
        datos.setAt(i, elementos[i]);
    return datos;
}

}  // namespace

// Walks the whole table and calls Procesar on each row marked "S". The table's cursor is the only
// way a row is handed over: Procesar, the failure text and the progress panel read whichever row
// it stands on, so nothing inside the loop may move it.
void TFrmNmPvaca::BitBtnAceptaClick(QObject*)
{
    TDtmNmPvaca& datos = vacaciones();
    TDtmGnLibre& log = libreria();
    db::ClientDataSet& tabla = *datos.TblVacaEmpl;
    if (!tabla.active() || tabla.isEmpty())
        throw rtl::Exception(u"No seleccionado ningún registro para Procesar."_s);

    // Whatever stops the run (a row that cannot be prepared or sent, a lost
    // server), the form is given back to the user (buttons, navigator,
    // statistics tab, closed log) before the failure is shown, so that the
    // clerk can correct the row and run again.
    std::optional<ProgresoLocal> progreso;
    // Shared by the normal end and the failure path, so both leave the form in the same state. The
    // end time is read once and returned, so the closed log and the elapsed time in the final
    // message agree. The progress object may still be missing when the failure came before it was
    // made, hence the test; its last refresh comes before the tab is hidden.
    auto devolverFormulario = [&] {
        MvNTblVacaEmpl->setEnabled(true);
        habilitarComandos(true);
        rtl::DateTime fin = log.now();
        log.CerrarLog(gDtHorInic, fin);
        if (progreso)
            progreso->terminar();
        mostrarProgreso(false);
        return fin;
    };
    std::int32_t recorridos = 0;
    try {
        mostrarProgreso(true);
        habilitarComandos(false);
        // The log is prepared before the first row because Procesar records refused rows through
        // this same library module while the loop runs.
        log.LimpiarLogErrores(*DCOMCnction, vcl::Application::instance()->tagLow16(),
                              OMvGnProceOP::gInSessionID, OMvGnProceOP::gStCodiUsua,
                              OMvGnProceOP::gStNombProg);
        log.InicLog();
        const std::int32_t total = tabla.recordCount();
        // This must come before the progress object is made: ProgresoLocal looks for the monitor's
        // local table in its constructor, and without one it stays inactive for the whole run.
        IniciarEstadisticas(total);
        progreso.emplace(u"Programando vacaciones..."_s, total);
        // The start time is asked of the server, not read from this machine's clock. It is kept in
        // the form's field, where devolverFormulario, the final message and the refresh button
        // take it from.
        gDtHorInic = DCOMCnction->call(u"BuscarFechaServidor"_s, {}).toDate();

        // The navigator moves the same cursor as the loop below, so it stays disabled until
        // devolverFormulario enables it again.
        MvNTblVacaEmpl->setEnabled(false);
        for (tabla.first(); !tabla.eof(); tabla.next()) {
            // Asked before each row, so a row already begun is completed first. With no function
            // set the run cannot be interrupted. The exception takes the same way out as a
            // failure, and its count leaves out the row at the cursor: stopping at the fourth of
            // ten rows says 3 de 10.
            if (m_stopRequested && m_stopRequested()) {
                throw rtl::Exception(
                    u"Proceso interrumpido. Registros procesados: %1 de %2."_s.arg(recorridos)
                        .arg(total));
            }
            if (tabla.fieldByName(u"PRO_CESA"_s)->asString() == u"S") {
                try {
                    Procesar();
                } catch (const rtl::Exception& falla) {
                    // Only rtl::Exception is reworded with the row's data; anything else reaches
                    // the outer handler as it was thrown.
                    fallaDeLaFila(tabla, falla);
                }
            }
            // Unmarked rows count too, since the total is the table's record count: five rows with
            // two marked end as 5 de 5.
            ++recorridos;
            progreso->avanzar(tabla.fieldByName(u"COD_EMPL"_s)->asFloat(), nombreCompleto(tabla),
                              recorridos);
        }
    } catch (...) {
        devolverFormulario();
        throw;
    }
    const rtl::DateTime fin = devolverFormulario();

    // A row refused by the server does not end the loop, so a run can reach this point and still
    // have errors. This flag chooses the message and decides whether the errors button can be
    // used.
    const bool conErrores = log.gBoIndErro;
    const QString tiempo = log.TimeEllapsed(gDtHorInic, fin);
    const QString registros =
        u"Registros procesados: %1 de %2"_s.arg(recorridos).arg(tabla.recordCount());
    vcl::MessageRequest mensaje;
    mensaje.caption = TituloProceso();
    mensaje.buttons = vcl::DialogButton::Ok;
    if (conErrores) {
        mensaje.kind = vcl::DialogKind::Error;
        mensaje.icon = vcl::DialogIcon::Error;
        mensaje.text = u"Tiempo Total de Proceso: "_s + tiempo + u'\r' + registros + u'\r' +
                       u"Proceso Terminado con Errores. Ver Detalle."_s;
    } else {
        mensaje.kind = vcl::DialogKind::Information;
        mensaje.icon = vcl::DialogIcon::Information;
        mensaje.text = u"Tiempo Total de Liquidación: "_s + tiempo + u'\r' + registros + u'\r' +
                       u"Proceso Terminado Exitosamente."_s;
    }
    BitBtnErrores->setEnabled(conErrores);
    vcl::Dialogs::current().messageBox(mensaje);
}

// Replaces any earlier function; an empty one removes the check from the run.
void TFrmNmPvaca::setStopRequest(std::function<bool()> stopRequested)
{
    m_stopRequested = std::move(stopRequested);
}

// Submits the row at the cursor. EST_VACA chooses the remote function and the layout of its
// argument array. A refusal by the server is logged and the method returns normally, while an
// exception leaves it and stops the run.
void TFrmNmPvaca::Procesar()
{
    TDtmNmPvaca& datos = vacaciones();
    TDtmGnLibre& log = libreria();
    const db::DataSet& fila = *datos.TblVacaEmpl;
    auto campo = [&fila](const QString& nombre) -> const db::Field& {
        return *fila.fieldByName(nombre);
    };
    const std::int32_t empresa = vcl::Application::instance()->tag();
    const double codEmpl = campo(u"COD_EMPL"_s).asFloat();

    // Both queries are run again for each row because the steps below read their current record:
    // CalDiasHab uses the employee, and the "C" branch takes its organisation fields from the
    // contract. Skipping this would send the previous row's data.
    log.ReConsultar(*datos.QryEmpleado, {rtl::Variant(empresa), rtl::Variant(codEmpl)});
    log.ReConsultar(*datos.QryNmContr, {rtl::Variant(empresa), rtl::Variant(codEmpl),
                                        rtl::Variant(campo(u"NRO_CONT"_s).asString())});
    // CalDiasHab fills this from the start date and the number of days; both argument arrays carry
    // the result.
    rtl::DateTime ultimoDia = 0;
    datos.CalDiasHab(*datos.QryEmpleado, campo(u"FEC_INDI"_s).asDateTime(),
                     campo(u"DIA_PEND"_s).asFloat(), ultimoDia);

    const QString estVaca = campo(u"EST_VACA"_s).asString();
    QString funcion;
    rtl::Variant carga;
    if (estVaca == u"A" || estVaca == u"I") {
        funcion = u"InsertarNmAplva"_s;
        // Twelve values, at positions 0 to 11. COD_VACT does not come from the row but from
        // QryNmParco, which cmbEmpresaChange queries for the chosen company, so it is the same for
        // every row of a run.
        carga = arreglo({
            rtl::Variant(empresa),
            flotante(campo(u"COD_EMPL"_s)),
            texto(campo(u"NRO_CONT"_s)),
            entero(*datos.QryNmParco->fieldByName(u"COD_VACT"_s)),
            flotante(campo(u"SEC_EMPL"_s)),
            flotante(campo(u"SEC_APLA"_s)),
            flotante(campo(u"DIA_PEND"_s)),
            fecha(campo(u"FEC_INDI"_s)),
            rtl::Variant::FromDate(ultimoDia),
            rtl::Variant(CodiUsua()),
            texto(campo(u"TIP_DIAS"_s)),
            texto(campo(u"EST_VACA"_s)),
        });
    } else if (estVaca == u"C") {
        const db::DataSet& contrato = *datos.QryNmContr;
        auto organizacion = [&contrato](const QString& nombre) -> const db::Field& {
            return *contrato.fieldByName(nombre);
        };
        funcion = u"InsertarNmProva"_s;
        // These twenty values take positions 0 to 19. The first twelve describe the vacation, the
        // rest come from the contract.
        QList<rtl::Variant> elementos{
            rtl::Variant(empresa),
            flotante(campo(u"COD_EMPL"_s)),
            texto(campo(u"NRO_CONT"_s)),
            flotante(campo(u"SEC_EMPL"_s)),
            flotante(campo(u"PER_DISF"_s)),
            fecha(campo(u"FEC_DESD"_s)),
            fecha(campo(u"FEC_HAST"_s)),
            flotante(campo(u"DIA_PEND"_s)),
            fecha(campo(u"FEC_INDI"_s)),
            rtl::Variant::FromDate(ultimoDia),
            fecha(campo(u"FEC_PAGO"_s)),
            rtl::Variant(CodiUsua()),
            entero(organizacion(u"COD_CCOS"_s)),
            texto(organizacion(u"COD_CARG"_s)),
            entero(organizacion(u"COD_TNOM"_s)),
            entero(organizacion(u"COD_GPRO"_s)),
            entero(organizacion(u"COD_CENP"_s)),
            fecha(organizacion(u"FEC_RESO"_s)),
            entero(organizacion(u"COD_ARBO"_s)),
            texto(organizacion(u"IDE_ARBO"_s)),
        };
        // COD_NIV1 to COD_NIV7 take positions 20 to 26 and RMT_NIVE takes 27, which makes 28
        // values. A field inserted earlier in the list would shift all of them.
        for (int nivel = 1; nivel <= 7; ++nivel)
            elementos << entero(organizacion(u"COD_NIV%1"_s.arg(nivel)));
        elementos << entero(organizacion(u"RMT_NIVE"_s));
        carga = arreglo(elementos);
    } else {
        // For any other state nothing is sent or logged, yet the caller still counts the row as
        // gone through.
        return;
    }

    rtl::Variant resultado;
    QString mensaje;
    // Zero means the server accepted the row. Otherwise its message is logged under the employee's
    // code and the run goes on with the next row.
    if (ExecRemoteFunction(funcion, carga, resultado, mensaje) != 0)
        log.GrabarLogCli(rtl::Variant(codEmpl), mensaje);
}

}  // namespace UNmPvaca
