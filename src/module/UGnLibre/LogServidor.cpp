/*
 * Writes a process's error log to GN_DLOGE, either at once or through a cache of rows sent in
 * batches. InicLog or InicLogCache must run first: they bind the queries to the caller's database,
 * resolve the program code and set the key that later writes share. GrabarLog and GrabarLogQ2
 * clean the message and hand it to escribirLog, which picks the path by gBoCacheLogErrores. Direct
 * writes gather a key's messages in one row, while cached writes make a row per message, and the
 * last of these wait for AplicarLogCache. GrabarTitulo is separate and writes to a text file.
 */
#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "module/UGnLibre/SentenciasLog.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "packages/OMorvatOPR/LvQuery.h"
#include "rtl/Exception.h"
#include "rtl/Trim.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

constexpr QStringView kProgramaNoEncontrado =
    u"Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el "
    u"maestro de programas.";
constexpr QStringView kPrefijoError = u"Error GrabarLog: ";
// Cached rows are sent once this many are held.
constexpr int kLoteCache = 50;

// The columns of a cached row. RMT_ERRO is the database's own numbering
// except where the log sends it, so elsewhere the row is written without it.
QList<db::FieldDef> camposCache(bool pBoEnviaNumero)
{
    using db::FieldType;
    return {
        {u"ACT_USUA"_s, FieldType::String},
        {u"ACT_HORA"_s, FieldType::DateTime},
        {u"ACT_ESTA"_s, FieldType::String},
        {u"COD_EMPR"_s, FieldType::SmallInt},
        {u"RMT_LOGP"_s, FieldType::Integer},
        {u"COD_USUA"_s, FieldType::String},
        {u"COD_PROG"_s, FieldType::String},
        {u"FEC_PROC"_s, FieldType::DateTime},
        {u"RMT_ERRO"_s, FieldType::Integer, 0, false, !pBoEnviaNumero},
        {u"RMT_THRD"_s, FieldType::Integer},
        {u"TXT_ERRO"_s, FieldType::Memo},
    };
}

// A null text would be bound as a database null, which no later append
// could add to: an empty message is stored as an empty text.
QString textoNoNulo(const QString& pStTexto)
{
    return pStTexto.isNull() ? u""_s : pStTexto;
}

// The running program's file name without ".exe", the program code of a
// log started without one.
QString nombreDelPrograma()
{
    return QFileInfo(QCoreApplication::applicationFilePath())
        .fileName()
        .remove(u".exe"_s, Qt::CaseInsensitive);
}

// The owner matters: enlazarConsultas looks for queries among the module's direct children, so one
// created under another object would keep its old connection.
OMorvatOPR::LvQuery* nuevaConsulta(QObject* owner, const QString& nombre, const QStringList& lineas,
                                   direct::Database* conexion)
{
    auto* consulta = new OMorvatOPR::LvQuery(owner);
    consulta->setObjectName(nombre);
    consulta->setSql(lineas);
    consulta->setConnection(conexion);
    return consulta;
}

}  // namespace

void TDtmGnLibre::crearComponentesLog()
{
    // The comparison ignores case but the column selected is the master's own spelling, which
    // codigoDelMaestro returns for use in the log.
    m_qryGnProgr = nuevaConsulta(this, u"QryGnProgr"_s,
                                 {u"SELECT COD_PROG"_s, u"FROM GN_PROGR"_s,
                                  u"WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)"_s},
                                 m_dbGnLibre);
    // The parameters are upper-cased here but not trimmed; asignarClaveLog trims them before they
    // are bound.
    m_qryGnDlogeCount =
        nuevaConsulta(this, u"QryGnDlogeCount"_s,
                      {u"SELECT COUNT(COD_EMPR) AS CONTEO"_s, u"FROM GN_DLOGE"_s,
                       u"WHERE COD_EMPR = :PSM_COD_EMPR"_s, u"  AND RMT_LOGP = :PIN_RMT_LOGP"_s,
                       u"  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)"_s,
                       u"  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)"_s,
                       u"  AND RMT_THRD = :PIN_RMT_THRD"_s},
                      m_dbGnLibre);
    // These two stay without a statement until InicLog knows the driver, because their text
    // depends on it.
    m_qryUpdGnDloge = nuevaConsulta(this, u"QryUpdGnDloge"_s, {}, m_dbGnLibre);
    m_qryGnDlogeIns = nuevaConsulta(this, u"QryGnDlogeIns"_s, {}, m_dbGnLibre);

    // The log never runs its statement: it is the query whose connection
    // the session statements around each write go to.
    m_qryInsGnDloge =
        nuevaConsulta(this, u"QryInsGnDloge"_s, {u"SELECT * FROM GN_DLOGE"_s}, m_dbGnLibre);

    m_qryInsGnDlogeCache = new direct::Query(this);
    m_qryInsGnDlogeCache->setObjectName(u"QryInsGnDlogeCache"_s);
    // The condition is never true, so opening the query fetches no existing log rows and only
    // supplies the columns to which new rows are appended.
    m_qryInsGnDlogeCache->setSql({u"SELECT ACT_USUA, ACT_HORA, ACT_ESTA,"_s,
                                  u"COD_EMPR, RMT_LOGP, COD_USUA,"_s,
                                  u"COD_PROG, FEC_PROC, RMT_ERRO,"_s, u"RMT_THRD, TXT_ERRO"_s,
                                  u"FROM GN_DLOGE"_s, u"WHERE 1 = 0"_s});
    m_qryInsGnDlogeCache->setCachedUpdates(true);
    // A provisional layout without the row number; InicLogCache sets it again once the driver is
    // known.
    m_qryInsGnDlogeCache->setColumnDefs(camposCache(false));
    m_qryInsGnDlogeCache->setConnection(m_dbGnLibre);
}

// May be null before a database is bound, which is why the writers test it before asking for the
// driver.
direct::Database* TDtmGnLibre::conexionLog() const
{
    return m_qryInsGnDloge->connection();
}

void TDtmGnLibre::enlazarConsultas(OMorvatOPR::LvDatabase& pDataBase)
{
    // Moving the cache to another connection drops what it holds.
    if (m_qryInsGnDlogeCache->connection() != &pDataBase) {
        AplicarLogCache();
    }
    // Covers every direct child query, not just the log's, so the master lookup, the count and the
    // writes all go to the same database.
    for (direct::Query* consulta : findChildren<direct::Query*>(Qt::FindDirectChildrenOnly)) {
        consulta->setConnection(&pDataBase);
    }
}

QString TDtmGnLibre::codigoDelMaestro(const QString& pStCodProg)
{
    // The guard closes the query on each way out, including an exception from open and the early
    // return for an unknown program.
    const auto cerrar = qScopeGuard([this] { m_qryGnProgr->close(); });
    m_qryGnProgr->close();
    m_qryGnProgr->paramByName(u"PSTCODPROG"_s).setAsString(rtl::Trim(pStCodProg));
    m_qryGnProgr->open();
    if (m_qryGnProgr->isEmpty()) {
        return {};
    }
    // The field is read into the result before the guard closes the query. A code given as "
    // nomina " finds a master row "NOMINA" and comes back in that spelling.
    return rtl::Trim(m_qryGnProgr->fieldByName(u"COD_PROG"_s)->asString());
}

void TDtmGnLibre::InicLog(const QString& pStNomProg, std::int16_t pSmCodigoEmpresa,
                          std::int32_t pInSessionID, OMorvatOPR::LvDatabase& pDataBase,
                          const QString& pStCodUsua, rtl::DateTime pDtFecProc,
                          [[maybe_unused]] const QString& pStSqlQbe, std::int32_t pInThreadID)
{
    gBoCacheLogErrores = false;
    // A user already set is kept; the parameter only fills a blank one.
    if (rtl::Trim(gStCodUsua).isEmpty()) {
        gStCodUsua = pStCodUsua;
    }
    gStCodProg = pStNomProg;
    gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    listaErrores().emptyDataSet();
    // The connection has to change before codigoDelMaestro runs, or the program would be looked up
    // in the previous database. Rows still held from an earlier log carry their own user, program
    // and session, so sending them here is unaffected by the fields just overwritten.
    enlazarConsultas(pDataBase);
    // Until the program is known the log has no statements: a start that
    // fails leaves nothing that could write under a wrong program.
    m_qryUpdGnDloge->clearSql();
    m_qryGnDlogeIns->clearSql();
    // The executable's name replaces a blank program only. The second test catches the case where
    // that name is blank too, before the master is queried.
    if (rtl::Trim(gStCodProg).isEmpty()) {
        gStCodProg = nombreDelPrograma();
    }
    if (rtl::Trim(gStCodProg).isEmpty()) {
        throw rtl::Exception(kProgramaNoEncontrado.toString());
    }
    gStCodProg = codigoDelMaestro(gStCodProg);
    // Rows under a program the master does not know could be neither
    // reported nor cleaned with the program's own.
    if (gStCodProg.isEmpty()) {
        throw rtl::Exception(kProgramaNoEncontrado.toString());
    }
    gDtFecProc = pDtFecProc;
    gInRmtLogP = pInSessionID;
    gInRmtThrd = pInThreadID;
    const QString driver = pDataBase.driverName();
    // Set last, once the program is confirmed and the key fields are filled, since these texts are
    // what make direct writing possible.
    m_qryUpdGnDloge->setSql(UGnLibre::LineasAgregarLog(driver));
    m_qryGnDlogeIns->setSql(UGnLibre::LineasInsertarLog(driver));
}

void TDtmGnLibre::InicLogCache(const QString& pStNomProg, std::int16_t pSmCodigoEmpresa,
                               std::int32_t pInSessionID, OMorvatOPR::LvDatabase& pDataBase,
                               const QString& pStCodUsua, rtl::DateTime pDtFecProc,
                               const QString& pStSqlQbe, std::int32_t pInThreadID)
{
    // Must come first, as it switches the cache off. The flag is raised at the end, so a start
    // that throws leaves cached mode off.
    InicLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc,
            pStSqlQbe, pInThreadID);
    m_qryInsGnDlogeCache->setColumnDefs(
        camposCache(UGnLibre::EnviaNumeroDeFila(pDataBase.driverName())));
    gBoCacheLogErrores = true;
}

void TDtmGnLibre::GrabarLog(const rtl::Variant& pVaCodigo, const QString& pStMenErro)
{
    const QString mensaje = LimpiarMensaje(pStMenErro);
    gBoIndErro = true;
    const QString texto = textoConCodigo(pVaCodigo, mensaje);
    // A new row receives the text cut to kLargoMensaje, while an append to an existing row
    // receives it whole. Cached mode uses the cut text only.
    escribirLog(texto.left(kLargoMensaje), texto);
}

void TDtmGnLibre::GrabarLogQ2(const QString& pStMenErro)
{
    const QString mensaje = textoNoNulo(LimpiarMensaje(pStMenErro));
    // Set before the write, so the run counts as having errors even when the log itself cannot be
    // written.
    gBoIndErro = true;
    escribirLog(mensaje, mensaje);
}

void TDtmGnLibre::escribirLog(const QString& pStInsertar, const QString& pStAgregar)
{
    direct::Database* conexion = conexionLog();
    // Without a connection no session statement is sent; the test on the driver is made only when
    // there is one.
    const bool mssql = conexion && UGnLibre::EsMssql(conexion->driverName());
    try {
        // Cached rows ignore pStAgregar, because retenerFila does not look for an earlier row to
        // extend.
        if (gBoCacheLogErrores) {
            retenerFila(pStInsertar);
        } else {
            escribirFila(conexion, pStInsertar, pStAgregar);
        }
    } catch (const rtl::Exception&) {
        if (mssql && conexion->connected()) {
            // The write's failure is the one to report; a session statement
            // that fails after it adds nothing the caller could act on.
            try {
                conexion->execSQL(u"SET NOCOUNT ON"_s);
            } catch (const rtl::Exception&) {
            }
        }
        throw;
    }
    if (mssql) {
        conexion->execSQL(u"SET NOCOUNT ON"_s);
    }
}

// Gives the count and the append the same five-part key: company, session, user, program and
// thread. Trimming and upper-casing match the count's UPPER(RTRIM(...)) on the columns, so a row
// stored for "ana " is found with "ANA".
void TDtmGnLibre::asignarClaveLog(OMorvatOPR::LvQuery& pQry) const
{
    pQry.paramByName(u"PSM_COD_EMPR"_s).setAsSmallInt(gSmCodigoEmpresa);
    pQry.paramByName(u"PIN_RMT_LOGP"_s).setAsInteger(gInRmtLogP);
    pQry.paramByName(u"PST_COD_USUA"_s).setAsString(rtl::Trim(gStCodUsua).toUpper());
    pQry.paramByName(u"PST_COD_PROG"_s).setAsString(rtl::Trim(gStCodProg).toUpper());
    pQry.paramByName(u"PIN_RMT_THRD"_s).setAsInteger(gInRmtThrd);
}

int TDtmGnLibre::contarFilasLog()
{
    const auto cerrar = qScopeGuard([this] { m_qryGnDlogeCount->close(); });
    m_qryGnDlogeCount->close();
    asignarClaveLog(*m_qryGnDlogeCount);
    m_qryGnDlogeCount->open();
    // An aggregate without grouping returns one row even when nothing matches, so the field can be
    // read without testing for an empty result.
    return m_qryGnDlogeCount->fieldByName(u"CONTEO"_s)->asInteger();
}

// Keeps one row per key: the first message finds a count of 0 and inserts, and the second finds 1
// and goes through the update. Failures of the count or either write are rethrown with the log's
// prefix; those of the session statements before the try are not.
void TDtmGnLibre::escribirFila(direct::Database* pConexion, const QString& pStInsertar,
                               const QString& pStAgregar)
{
    if (pConexion && UGnLibre::EsMssql(pConexion->driverName())) {
        pConexion->open();
        // With NOCOUNT off, SQL Server reports how many rows a statement affected. escribirLog
        // turns it on again after the write, whether or not it succeeded.
        pConexion->execSQL(u"SET NOCOUNT OFF"_s);
    }
    try {
        if (contarFilasLog() >= 1) {
            asignarClaveLog(*m_qryUpdGnDloge);
            m_qryUpdGnDloge->paramByName(u"PST_TXT_ERRO"_s).setAsString(textoNoNulo(pStAgregar));
            m_qryUpdGnDloge->execSQL();
            return;
        }
        OMorvatOPR::LvQuery& insertar = *m_qryGnDlogeIns;
        insertar.paramByName(u"PST_ACT_USUA"_s).setAsString(gStCodUsua);
        insertar.paramByName(u"PDT_ACT_HORA"_s).setAsDateTime(m_clock());
        insertar.paramByName(u"PST_ACT_ESTA"_s).setAsString(u"A"_s);
        insertar.paramByName(u"PSM_COD_EMPR"_s).setAsSmallInt(gSmCodigoEmpresa);
        insertar.paramByName(u"PIN_RMT_LOGP"_s).setAsInteger(gInRmtLogP);
        // Stored as they stand, not trimmed or upper-cased; the comparison in the count levels the
        // difference.
        insertar.paramByName(u"PST_COD_USUA"_s).setAsString(gStCodUsua);
        insertar.paramByName(u"PST_COD_PROG"_s).setAsString(gStCodProg);
        insertar.paramByName(u"PDT_FEC_PROC"_s).setAsDateTime(gDtFecProc);
        // The row number is bound only for drivers whose log sends it, the same test that shapes
        // the cache's columns.
        if (pConexion && UGnLibre::EnviaNumeroDeFila(pConexion->driverName())) {
            insertar.paramByName(u"PIN_RMT_ERRO"_s).setAsInteger(0);
        }
        insertar.paramByName(u"PIN_RMT_THRD"_s).setAsInteger(gInRmtThrd);
        insertar.paramByName(u"PST_TXT_ERRO"_s).setAsString(textoNoNulo(pStInsertar));
        insertar.execSQL();
    } catch (const rtl::Exception& error) {
        throw rtl::Exception(kPrefijoError.toString() + error.message());
    }
}

// Adds one row per message and stamps it with the time of the message, not of the later sending.
// The cache is opened on first use and stays open for the rows that follow.
void TDtmGnLibre::retenerFila(const QString& pStTexto)
{
    direct::Query& cache = *m_qryInsGnDlogeCache;
    if (!cache.active()) {
        cache.open();
    }
    cache.append();
    try {
        const auto campo = [&cache](const QString& nombre) { return cache.fieldByName(nombre); };
        campo(u"ACT_USUA"_s)->setAsString(gStCodUsua);
        campo(u"ACT_HORA"_s)->setAsDateTime(m_clock());
        campo(u"ACT_ESTA"_s)->setAsString(u"A"_s);
        campo(u"COD_EMPR"_s)->setAsInteger(gSmCodigoEmpresa);
        campo(u"RMT_LOGP"_s)->setAsInteger(gInRmtLogP);
        campo(u"COD_USUA"_s)->setAsString(gStCodUsua);
        campo(u"COD_PROG"_s)->setAsString(gStCodProg);
        campo(u"FEC_PROC"_s)->setAsDateTime(gDtFecProc);
        if (cache.connection() && UGnLibre::EnviaNumeroDeFila(cache.connection()->driverName())) {
            campo(u"RMT_ERRO"_s)->setAsInteger(0);
        }
        campo(u"RMT_THRD"_s)->setAsInteger(gInRmtThrd);
        campo(u"TXT_ERRO"_s)->setAsString(textoNoNulo(pStTexto));
        cache.post();
    } catch (...) {
        // Drops the half-filled row, so that it is neither sent with the batch nor in the way of
        // the next append.
        cache.cancel();
        throw;
    }
    // Checked after the post, so the new row is part of the batch. With batches applied in full,
    // 120 messages send after the 50th and the 100th and leave 20 pending for AplicarLogCache.
    if (cache.pendingCount() >= kLoteCache) {
        AplicarLogCache();
    }
}

int TDtmGnLibre::AplicarLogCache()
{
    // A cache that was never opened or holds nothing gives 0 without reaching the database, so
    // calling this at the end of a run is harmless in direct mode too.
    if (!m_qryInsGnDlogeCache->active() || m_qryInsGnDlogeCache->pendingCount() == 0) {
        return 0;
    }
    return m_qryInsGnDlogeCache->applyUpdates();
}

void TDtmGnLibre::GrabarTitulo(const QString& pStMenErro)
{
    // The file is opened elsewhere; a closed or read-only one is reported here instead of losing
    // the line.
    if (!gTxArcErro.isOpen() || !gTxArcErro.isWritable()) {
        throw rtl::EInOutError(
            u"Error de E/S: el archivo de texto del log de errores no está abierto para escribir"_s);
    }
    const QByteArray linea = (pStMenErro + u" \n"_s).toUtf8();
    // The comparison is in bytes of UTF-8, not characters: "Año" plus the space and line break is
    // 5 characters but 6 bytes. Flushing at once brings a failed write to light in this call
    // rather than at a later one.
    if (gTxArcErro.write(linea) != linea.size() || !gTxArcErro.flush()) {
        throw rtl::EInOutError(u"Error de E/S al escribir en el archivo %1: %2"_s.arg(
            gTxArcErro.fileName(), gTxArcErro.errorString()));
    }
}

}  // namespace UGnLibre
