// Candidate loading: the schedulable vacation periods of the selected
// contracts, as rows of the work table.
#include <QCoreApplication>

#include <cmath>
#include <optional>

#include "db/ClientDataSet.h"
#include "db/DataSet.h"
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
#include "rtl/NumberFormat.h"
#include "vcl/Application.h"
#include "vcl/BitButton.h"
#include "vcl/Dialogs.h"

using DNmPvaca::TDtmNmPvaca;
using UGnLibre::TDtmGnLibre;

using namespace Qt::Literals::StringLiterals;

namespace UNmPvaca {

namespace {

// One contract's rows. Every row is inserted at the work table's cursor and
// posted; the table has no index, so the rows of a load end up in the
// reverse order of their making.
class CargueContrato {
public:
    // The employee of the contract loaded last ("first names last names").
    double codEmpl() const { return m_codEmpl; }
    // The outer trim drops the joining space when one of the names is blank, so a lone surname
    // comes back without a leading space and two blank names give an empty text.
    QString empleado() const
    {
        return (m_nomEmpl.trimmed() + u' ' + m_apeEmpl.trimmed()).trimmed();
    }

    // The work table must be open: its fields are looked up once, here.
    CargueContrato(TDtmNmPvaca& datos, TDtmGnLibre& libreria, std::int32_t empresa)
        : m_datos(datos), m_libreria(libreria), m_empresa(empresa), m_campos(*datos.TblVacaEmpl)
    {
    }

    // Loads the contract under the cursor of QryNmPvaca in three groups: postponements, then
    // accrued periods, then projected ones. The code, contract number and names are stored in
    // members first because insertar copies them into every row. An exception part way skips the
    // remaining groups but leaves the rows already posted in the work table.
    void cargar()
    {
        const db::DataSet& contratos = *m_datos.QryNmPvaca;
        m_codEmpl = contratos.fieldByName(u"cod_empl"_s)->asFloat();
        m_nroCont = contratos.fieldByName(u"nro_cont"_s)->asString();
        const QList<rtl::Variant> empleado{rtl::Variant(m_empresa), rtl::Variant(m_codEmpl)};

        m_libreria.ReConsultar(*m_datos.QryBiEmple, empleado);
        m_libreria.ReConsultar(*m_datos.QryNmAplva, empleado);
        const db::DataSet& nombres = *m_datos.QryBiEmple;
        // An employee missing from QryBiEmple gets blank names instead of stopping the load; the
        // rows are still written under the code.
        m_nomEmpl = nombres.isEmpty() ? QString() : nombres.fieldByName(u"NOM_EMPL"_s)->asString();
        m_apeEmpl = nombres.isEmpty() ? QString() : nombres.fieldByName(u"APE_EMPL"_s)->asString();

        cargarAplazamientos();
        m_libreria.ReConsultar(*m_datos.QryNmVacac, empleado);
        cargarCausados();
        m_libreria.ReConsultar(*m_datos.QryFecCau2, empleado);
        cargarProyectados(empleado);
    }

private:
    // Makes one row for each postponement in QryNmAplva, reading its detail from QryVacApla by
    // company, employee and both sequence numbers. A detail without an interruption type throws,
    // and since cargar runs this group first, that contract then gets neither accrued nor
    // projected periods.
    void cargarAplazamientos()
    {
        db::DataSet& aplazados = *m_datos.QryNmAplva;
        db::DataSet& aplazamiento = *m_datos.QryVacApla;
        for (aplazados.first(); !aplazados.eof(); aplazados.next()) {
            const rtl::Variant secEmpl = aplazados.fieldByName(u"SEC_EMPL"_s)->value();
            const rtl::Variant secApla = aplazados.fieldByName(u"SEC_APLA"_s)->value();
            m_libreria.ReConsultar(
                *m_datos.QryVacApla,
                {rtl::Variant(m_empresa), rtl::Variant(m_codEmpl), secEmpl, secApla});
            const QString tipInte = aplazamiento.fieldByName(u"TIP_INTE"_s)->asString();
            if (tipInte.isEmpty()) {
                throw rtl::Exception(
                    u"El Registro en Aplazamiento de Vacaciones  no Tiene Tipo de Interrupción Asociado."_s +
                    u'\r' + u"Empleado: "_s + rtl::FloatToStr(m_codEmpl) + u'\r' +
                    u"Sec. Empleado: "_s + secEmpl.toString() + u'\r' + u"Sec. Aplazamiento: "_s +
                    secApla.toString());
            }
            Fila fila;
            fila.secEmpl = aplazamiento.fieldByName(u"SEC_EMPL"_s)->value();
            // A postponed row carries its interruption type as its state, where accrued and
            // projected rows carry "C".
            fila.estVaca = tipInte;
            fila.fecDesd = aplazamiento.fieldByName(u"FEC_CAU1"_s)->value();
            fila.fecHast = aplazamiento.fieldByName(u"FEC_CAU2"_s)->value();
            fila.perDisf = aplazamiento.fieldByName(u"PER_DISF"_s)->value();
            fila.diaPend = aplazamiento.fieldByName(u"DIA_PEND"_s)->value();
            fila.secApla = secApla;
            fila.tipDias = aplazamiento.fieldByName(u"TIP_DIAS"_s)->value();
            insertar(fila);
        }
    }

    // Several records can share the same pair of accrual dates. For each one a second query finds
    // the highest SEC_EMPL among those whose accumulated days are not below the days taken, and
    // only the record holding that number goes in. With records 3 and 5 for the same dates, both
    // qualifying, the maximum is 5: record 3 is skipped and record 5 is loaded if it has days
    // pending.
    void cargarCausados()
    {
        db::DataSet& periodos = *m_datos.QryNmVacac;
        OMorvatOPR::LvClientDataSet& temporal = *m_datos.QryTemporal;
        for (periodos.first(); !periodos.eof(); periodos.next()) {
            const db::Field& fecCau1 = *periodos.fieldByName(u"FEC_CAU1"_s);
            const db::Field& fecCau2 = *periodos.fieldByName(u"FEC_CAU2"_s);
            // Company and employee are written into the text as numbers, while the two dates go in
            // as parameters, so no date format has to be agreed with the database. The parameter
            // names must match those filled in below.
            temporal.setSql({
                u"SELECT MAX(SEC_EMPL) AS SEC_EMPL"_s,
                u"FROM NM_VACAC"_s,
                u"WHERE COD_EMPR = "_s + QString::number(m_empresa) + u" AND"_s,
                u"      COD_EMPL = "_s + rtl::FloatToStr(m_codEmpl) + u" AND"_s,
                u"      (DIA_ACUM - DIA_TOMT) >= 0 AND"_s,
                u"      FEC_CAU1 = :PDTFEC_CAU1 AND"_s,
                u"      FEC_CAU2 = :PDTFEC_CAU2"_s,
            });
            temporal.params().paramByName(u"PDTFEC_CAU1"_s).setAsDate(fecCau1.asDateTime());
            temporal.params().paramByName(u"PDTFEC_CAU2"_s).setAsDate(fecCau2.asDateTime());
            temporal.open();

            const db::Field& secEmpl = *periodos.fieldByName(u"SEC_EMPL"_s);
            const std::int16_t ultimo =
                static_cast<std::int16_t>(temporal.fieldByName(u"SEC_EMPL"_s)->asInteger());
            // Rounding serves only the test below, and the row keeps the exact figure. So 0.5
            // rounds to 0 and the period is left out, while 0.6 rounds to 1 and the period is
            // loaded with 0.6 days pending.
            const double diaPend = periodos.fieldByName(u"DIA_PEND"_s)->asFloat();
            // Round half to even, as the platform rounds a float to an integer.
            if (secEmpl.asInteger() != ultimo || std::nearbyint(diaPend) < 1)
                continue;
            Fila fila;
            fila.secEmpl = secEmpl.value();
            fila.estVaca = u"C"_s;
            fila.fecDesd = fecCau1.value();
            fila.fecHast = fecCau2.value();
            fila.perDisf = periodos.fieldByName(u"PER_DISF"_s)->value();
            fila.diaPend = diaPend;
            fila.secApla = 0;
            fila.tipDias = u"N"_s;
            insertar(fila);
        }
    }

    // Continues the last accrued period with yearly ones until a period ends in the current year
    // or later. If the last one ended on 30 June 2022 and it is now 2024, the rows run from 1 July
    // 2022 to 30 June 2023 and from 1 July 2023 to 30 June 2024, and the loop stops there.
    void cargarProyectados(const QList<rtl::Variant>& empleado)
    {
        const db::DataSet& ultimos = *m_datos.QryFecCau2;
        // With no earlier period there is no date to continue from, so nothing is projected.
        if (ultimos.isEmpty())
            return;
        rtl::DateTime fin = ultimos.fieldByName(u"FEC_CAU2"_s)->asDateTime();
        const double perDisf = ultimos.fieldByName(u"PER_DISF"_s)->asFloat() + 1;
        const std::uint16_t esteAno = m_libreria.Year(m_libreria.now());
        while (m_libreria.Year(fin) < esteAno) {
            m_libreria.ReConsultar(*m_datos.QryMaxSec, empleado);
            const rtl::DateTime desde = fin + 1;
            // The end is one year after the start, less one day, so that the next period can begin
            // on the following day without a gap or an overlap.
            const rtl::DateTime hasta = m_libreria.SumaAFecha(
                -1, u'D', m_libreria.SumaAFecha(1, u'A', desde, false), false);
            Fila fila;
            fila.secEmpl = m_datos.QryMaxSec->fieldByName(u"SEC_EMPL"_s)->asFloat() + 1;
            fila.estVaca = u"C"_s;
            fila.fecDesd = rtl::Variant::FromDate(desde);
            fila.fecHast = rtl::Variant::FromDate(hasta);
            fila.perDisf = perDisf;
            fila.diaPend = 15;
            fila.secApla = 0;
            // A projected row has no day type yet and stays null here, unlike an accrued row,
            // which gets "N".
            fila.tipDias = rtl::Variant::Null();
            insertar(fila);
            // This step moves the loop forward: the next pass starts the day after this end, and
            // the loop condition tests its year.
            fin = hasta;
        }
    }

    // Holds what differs from row to row; insertar adds the employee, the contract and today's
    // date itself. Most values stay variants so that a null read from a query reaches the work
    // table as a null, not as zero or an empty text.
    struct Fila {
        rtl::Variant secEmpl;
        QString estVaca;
        rtl::Variant fecDesd;
        rtl::Variant fecHast;
        rtl::Variant perDisf;
        rtl::Variant diaPend;
        rtl::Variant secApla;
        rtl::Variant tipDias;
    };

    // The work table's fields a row is written through.
    struct Campos {
        explicit Campos(const db::DataSet& tabla) : tabla(tabla) {}
        // Must stay declared above the pointers: members are initialised in the order of their
        // declaration, and each lookup below reads this reference.
        const db::DataSet& tabla;
        db::Field* secEmpl = tabla.fieldByName(u"SEC_EMPL"_s);
        db::Field* estVaca = tabla.fieldByName(u"EST_VACA"_s);
        db::Field* proCesa = tabla.fieldByName(u"PRO_CESA"_s);
        db::Field* fecDesd = tabla.fieldByName(u"FEC_DESD"_s);
        db::Field* fecHast = tabla.fieldByName(u"FEC_HAST"_s);
        db::Field* codEmpl = tabla.fieldByName(u"COD_EMPL"_s);
        db::Field* nomEmpl = tabla.fieldByName(u"NOM_EMPL"_s);
        db::Field* apeEmpl = tabla.fieldByName(u"APE_EMPL"_s);
        db::Field* nroCont = tabla.fieldByName(u"NRO_CONT"_s);
        db::Field* perDisf = tabla.fieldByName(u"PER_DISF"_s);
        db::Field* diaPend = tabla.fieldByName(u"DIA_PEND"_s);
        db::Field* fecIndi = tabla.fieldByName(u"FEC_INDI"_s);
        db::Field* secApla = tabla.fieldByName(u"SEC_APLA"_s);
        db::Field* fecPago = tabla.fieldByName(u"FEC_PAGO"_s);
        db::Field* tipDias = tabla.fieldByName(u"TIP_DIAS"_s);
    };

    // Writes one row and posts it at once, so no insertion is left open between rows or when a
    // later query throws. It relies on cargar having set the employee and contract members.
    void insertar(const Fila& fila)
    {
        db::ClientDataSet& tabla = *m_datos.TblVacaEmpl;
        // The whole part of a date value is the day and the fraction is the time, so 45000.73
        // becomes 45000. Both FEC_INDI and FEC_PAGO start out with this day.
        const rtl::Variant hoy = rtl::Variant::FromDate(std::floor(m_libreria.now()));
        tabla.insert();
        m_campos.secEmpl->setValue(fila.secEmpl);
        m_campos.estVaca->setAsString(fila.estVaca);
        // Rows start unmarked; the user chooses them later by turning this field to "S".
        m_campos.proCesa->setAsString(u"N"_s);
        m_campos.fecDesd->setValue(fila.fecDesd);
        m_campos.fecHast->setValue(fila.fecHast);
        m_campos.codEmpl->setAsFloat(m_codEmpl);
        m_campos.nomEmpl->setAsString(m_nomEmpl);
        m_campos.apeEmpl->setAsString(m_apeEmpl);
        m_campos.nroCont->setAsString(m_nroCont);
        m_campos.perDisf->setValue(fila.perDisf);
        m_campos.diaPend->setValue(fila.diaPend);
        m_campos.fecIndi->setValue(hoy);
        m_campos.secApla->setValue(fila.secApla);
        m_campos.fecPago->setValue(hoy);
        m_campos.tipDias->setValue(fila.tipDias);
        tabla.post();
    }

    TDtmNmPvaca& m_datos;
    TDtmGnLibre& m_libreria;
    std::int32_t m_empresa;
    Campos m_campos;
    double m_codEmpl = 0;
    QString m_nroCont;
    QString m_nomEmpl;
    QString m_apeEmpl;
};

}  // namespace

// Fills the work table from all the contracts in the query while the form's commands are disabled,
// then reports the result. Without contracts it returns early, before the log, the progress
// display or the work table is touched.
void TFrmNmPvaca::CargueRegistros()
{
    TDtmNmPvaca& datos = vacaciones();
    TDtmGnLibre& log = libreria();
    db::ClientDataSet& contratos = *datos.QryNmPvaca;

    MvNTblVacaEmpl->setEnabled(false);
    if (contratos.isEmpty()) {
        MvNTblVacaEmpl->setEnabled(true);
        return;
    }
    datos.TblVacaEmpl->open();
    const rtl::DateTime inicio = log.now();
    mostrarProgreso(true);
    habilitarComandos(false);
    gBoActualiza = true;
    const std::int32_t empresa = vcl::Application::instance()->tag();
    log.LimpiarLogErrores(*DCOMCnction, vcl::Application::instance()->tagLow16(),
                          OMvGnProceOP::gInSessionID, OMvGnProceOP::gStCodiUsua,
                          OMvGnProceOP::gStNombProg);
    log.InicLog();
    const int total = contratos.recordCount();
    IniciarEstadisticas(total);
    ProgresoLocal progreso(u"Cargando contratos..."_s, total);

    // The grid and the navigator learn of the loaded rows once, at the end:
    // nothing is painted while the loop runs, and following every inserted
    // row would cost them more than inserting it.
    std::optional<db::DisabledControls> controlesDeshabilitados(std::in_place, *datos.TblVacaEmpl);
    // Whatever ends the loop, the form is given back to the user and the
    // closing box tells what was logged before a failure goes on to whoever
    // opened the contracts.
    auto terminar = [&] {
        // The guard sits in an optional so that it can be released here, ahead of the message box;
        // otherwise it would last until the function returns and the grid would still be waiting
        // behind the box.
        controlesDeshabilitados.reset();
        habilitarComandos(true);
        rtl::DateTime fin = log.now();
        log.CerrarLog(inicio, fin);
        progreso.terminar();
        mostrarProgreso(false);
        vcl::Dialogs& dialogs = vcl::Dialogs::current();
        if (log.gBoIndErro) {
            dialogs.showMessage(u"Proceso de Cargue Terminado con Errores"_s);
            BitBtnErrores->setEnabled(true);
        } else {
            BitBtnErrores->setEnabled(false);
            dialogs.information(u"Proceso de Cargue Terminado Exitosamente"_s);
        }
    };
    try {
        // Built inside the try because looking up the work table's fields can fail, and terminar
        // must run then too. One object serves the whole loop, so the lookup happens once and not
        // per contract.
        CargueContrato contrato(datos, log, empresa);
        // The loop starts wherever the cursor stands, so the query has to be on its first row when
        // this is called. Advancing in the loop header also moves past a contract that failed.
        for (int hechos = 0; !contratos.eof(); contratos.next()) {
            try {
                contrato.cargar();
            } catch (const rtl::Exception& error) {
                // An rtl::Exception costs only its own contract: the message is logged and the
                // next one is tried. Any other type of exception passes to the outer handler and
                // ends the load.
                log.GrabarLogQ2Cli(error.message());
            }
            // Failed contracts are counted as well, so the progress still reaches the total.
            progreso.avanzar(contrato.codEmpl(), contrato.empleado(), ++hechos);
        }
    } catch (...) {
        terminar();
        throw;
    }
    terminar();
    MvNTblVacaEmpl->setEnabled(true);
}

}  // namespace UNmPvaca
