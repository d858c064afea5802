/*
 * Supplies the driver-dependent SQL for the error log in GN_DLOGE: session settings, an UPDATE
 * that appends a line to an existing message, and an INSERT for a new row. The statements come as
 * lists of lines whose order forms the statement. The driver identifier selects the variant.
 */
#include "module/UGnLibre/SentenciasLog.h"

#include "direct/Driver.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {
namespace {

constexpr QStringView kMssql = u"MSSQL";
constexpr QStringView kOra = u"ORA";

QString lineaTexto(const QString& pStDriver)
{
    if (pStDriver == kMssql) {
        // The cast to NVARCHAR(MAX) keeps the joined text from being cut at the length limit of
        // ordinary strings.
        return u" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO "_s;
    }
    const direct::DriverInfo* driver = direct::findDriver(pStDriver);
    if (driver && driver->kind == direct::DriverKind::SQLITE) {
        return u" TXT_ERRO = TXT_ERRO || CHAR(13)||CHAR(10) || :PST_TXT_ERRO "_s;
    }
    // SQLite names the character function CHAR; the remaining drivers, unknown ones included, get
    // CHR.
    return u" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO "_s;
}

}  // namespace

QStringList SentenciasDeSesion(const QString& pStDriver)
{
    const QString driver = pStDriver.toUpper();
    if (driver == kMssql) {
        // With dmy, "03/04/2020" reads as 3 April, matching the DD/MM/YYYY set for ORA.
        return {u"SET NOCOUNT OFF"_s, u"SET DATEFORMAT dmy"_s};
    }
    if (driver == kOra) {
        return {u"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"_s};
    }
    return {};
}

QStringList LineasAgregarLog(const QString& pStDriver)
{
    return {
        u" UPDATE GN_DLOGE SET "_s,
        lineaTexto(pStDriver),
        u" WHERE COD_EMPR = :PSM_COD_EMPR "_s,
        u"   AND RMT_LOGP = :PIN_RMT_LOGP "_s,
        u"   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) "_s,
        u"   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) "_s,
        u"   AND RMT_THRD = :PIN_RMT_THRD "_s,
    };
}

QStringList LineasInsertarLog(const QString& pStDriver)
{
    // One flag governs both the column and its value, so the lists stay paired: ten entries
    // without RMT_ERRO, eleven with it.
    const bool numera = EnviaNumeroDeFila(pStDriver);
    QStringList lineas{
        u" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, "_s,
        u"                       COD_EMPR, RMT_LOGP, COD_USUA, "_s,
        u"                       COD_PROG, FEC_PROC, "_s,
        u"                       RMT_THRD, TXT_ERRO  "_s,
    };
    if (numera) {
        lineas << u", RMT_ERRO "_s;
    }
    lineas << u") "_s << u" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, "_s
           << u"         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, "_s
           << u"         :PST_COD_PROG, :PDT_FEC_PROC, "_s
           << u"         :PIN_RMT_THRD, :PST_TXT_ERRO  "_s;
    if (numera) {
        lineas << u", :PIN_RMT_ERRO "_s;
    }
    lineas << u") "_s;
    return lineas;
}

bool EnviaNumeroDeFila(const QString& pStDriver)
{
    // PIN_RMT_ERRO exists in the INSERT only when this is true, so code binding parameters must
    // ask the same question.
    return pStDriver == kOra;
}

bool EsMssql(const QString& pStDriver)
{
    return pStDriver.toUpper() == kMssql;
}

}  // namespace UGnLibre
