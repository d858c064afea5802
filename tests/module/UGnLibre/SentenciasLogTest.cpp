/*
 * Pins the SQL lines that the error log's update and insert and the session set-up get for each
 * driver name. The functions take the driver name and return a list of lines, so no database is
 * needed and whole lists are compared, spaces included. The two log builders distinguish upper
 * from lower case in the name; the session one does not.
 */
#include <gtest/gtest.h>

#include "GnLibreTest.h"
#include "module/UGnLibre/SentenciasLog.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

using UGnLibre::LineasAgregarLog;
using UGnLibre::LineasInsertarLog;
using UGnLibre::SentenciasDeSesion;

// Builds the expected UPDATE around the one line that depends on the driver, so a mismatch in the
// checks below points either to that line or to the common frame.
QStringList agregarCon(const QString& lineaTexto)
{
    return {u" UPDATE GN_DLOGE SET "_s,
            lineaTexto,
            u" WHERE COD_EMPR = :PSM_COD_EMPR "_s,
            u"   AND RMT_LOGP = :PIN_RMT_LOGP "_s,
            u"   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) "_s,
            u"   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) "_s,
            u"   AND RMT_THRD = :PIN_RMT_THRD "_s};
}

// Also the form expected for names that are not recognised, such as "PG" or a lower-case "mssql".
const QString kConcatenarOracle = u" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO "_s;

TEST(SentenciasLogTest, AgregarUnaLineaSegunElControlador)
{
    EXPECT_EQ(LineasAgregarLog(u"MSSQL"_s),
              agregarCon(u" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + "
                         u":PST_TXT_ERRO "_s));
    EXPECT_EQ(LineasAgregarLog(u"ORA"_s), agregarCon(kConcatenarOracle));
    EXPECT_EQ(LineasAgregarLog(u"mssql"_s), agregarCon(kConcatenarOracle))
        << "only the exact name chooses the SQL Server form";
    EXPECT_EQ(LineasAgregarLog(u"PG"_s), agregarCon(kConcatenarOracle));
    EXPECT_EQ(LineasAgregarLog(u"SQLITE"_s),
              agregarCon(u" TXT_ERRO = TXT_ERRO || CHAR(13)||CHAR(10) || :PST_TXT_ERRO "_s));
}

TEST(SentenciasLogTest, SoloOracleEnviaElNumeroDeFila)
{
    const QStringList oracle{
        u" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, "_s,
        u"                       COD_EMPR, RMT_LOGP, COD_USUA, "_s,
        u"                       COD_PROG, FEC_PROC, "_s,
        u"                       RMT_THRD, TXT_ERRO  "_s,
        u", RMT_ERRO "_s,
        u") "_s,
        u" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, "_s,
        u"         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, "_s,
        u"         :PST_COD_PROG, :PDT_FEC_PROC, "_s,
        u"         :PIN_RMT_THRD, :PST_TXT_ERRO  "_s,
        u", :PIN_RMT_ERRO "_s,
        u") "_s,
    };
    // removeAll drops items that are equal as a whole, so the column and its parameter go
    // together: the twelve Oracle lines become ten, and columns and values still pair up.
    QStringList sinNumero = oracle;
    sinNumero.removeAll(u", RMT_ERRO "_s);
    sinNumero.removeAll(u", :PIN_RMT_ERRO "_s);
    EXPECT_EQ(LineasInsertarLog(u"ORA"_s), oracle);
    // "ora" is in this list on purpose: written in lower case, it does not get the row number.
    for (const QString& driver : {u"MSSQL"_s, u"ora"_s, u"PG"_s, u"SQLITE"_s}) {
        SCOPED_TRACE(driver.toStdString());
        EXPECT_EQ(LineasInsertarLog(driver), sinNumero);
    }
}

TEST(SentenciasLogTest, SentenciasDeSesionPorControladorEnMayusculas)
{
    // The order counts, since the lists are compared item by item.
    const QStringList mssql{u"SET NOCOUNT OFF"_s, u"SET DATEFORMAT dmy"_s};
    const QStringList oracle{u"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"_s};
    EXPECT_EQ(SentenciasDeSesion(u"MSSQL"_s), mssql);
    EXPECT_EQ(SentenciasDeSesion(u"mssql"_s), mssql);
    EXPECT_EQ(SentenciasDeSesion(u"Ora"_s), oracle);
    EXPECT_TRUE(SentenciasDeSesion(u"PG"_s).isEmpty());
    EXPECT_TRUE(SentenciasDeSesion(u"SQLITE"_s).isEmpty());
}

}  // namespace
}  // namespace gnlibre_test
