/*
 * Checks two judgements on SQL text, each under both engines. readOnlySelectProblem answers an
 * empty string for an acceptable text and otherwise a Spanish phrase with the objection;
 * isPlainSelect answers a narrower yes or no about the functions a text calls. The cases are
 * tables of texts walked by loops, so a new case is one more row. The providers' own statements go
 * through the first check as well, and the last test covers brackets, which the two engines read
 * differently.
 */
#include <gtest/gtest.h>

#include "appserver/MNmPvaca/ProviderCatalogue.h"
#include "appserver/MNmPvaca/ReadOnlySelect.h"

namespace {

using appserver::readOnlySelectProblem;
using db::SqlEngine;

constexpr SqlEngine kEngines[] = {SqlEngine::Sqlite, SqlEngine::PostgreSql};

TEST(ReadOnlySelect, AcceptsOneStatementThatOnlyReads)
{
    // Forbidden words count only as whole words outside quotes and comments: 'DELETE FROM
    // NM_PROVA; --' is a text, "INTO" a quoted name and UPDATED_ROWS a single longer word.
    // Semicolons followed by nothing but blanks, comments or more semicolons start no second
    // statement.
    const QString accepted[] = {
        QStringLiteral(
            "SELECT MAX(SEC_EMPL) AS SEC_EMPL\r\nFROM NM_VACAC\r\nWHERE COD_EMPR = 1 AND\r\n"
            "      COD_EMPL = 1234 AND\r\n      (DIA_ACUM - DIA_TOMT) >= 0 AND\r\n"
            "      FEC_CAU1 = :PDTFEC_CAU1 AND\r\n      FEC_CAU2 = :PDTFEC_CAU2\r\n"),
        QStringLiteral("select * from gn_paise"),
        QStringLiteral("WITH P AS (SELECT COD_PAIS FROM GN_PAISE) SELECT * FROM P"),
        QStringLiteral("SELECT 'DELETE FROM NM_PROVA; --' AS T, \"INTO\" FROM GN_PAISE"),
        QStringLiteral("SELECT 'it''s' AS T ;  \n ; -- done"),
        QStringLiteral("SELECT NOM_PAIS FROM GN_PAISE /* for a name */ ORDER BY 1"),
        QStringLiteral("SELECT COUNT(*) AS UPDATED_ROWS FROM NM_PROVA"),
        QStringLiteral("SELECT COD$PAIS FROM GN_PAISE -- one name to both engines\r\n"),
    };
    for (const SqlEngine engine : kEngines) {
        for (const QString& text : accepted) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(readOnlySelectProblem(text, engine), QString());
        }
    }
}

TEST(ReadOnlySelect, RefusesWhatCouldWriteOrHideASecondStatement)
{
    // Some texts are here because engines divide them differently, and they are refused under
    // both. PostgreSQL nests block comments, so in the nested case its comment swallows the
    // DELETE, while SQLite ends the comment at the first closing mark. A lone carriage return ends
    // a double-dash comment in PostgreSQL but not in SQLite. In the $$ case PostgreSQL sees a
    // finished text and then a DELETE, where a reader of single quotes alone sees one long text.
    struct Case {
        QString text;
        // Compared whole, so rewording an objection in the check means changing it here too.
        QString problem;
    } cases[] = {
        {QStringLiteral("  \r\n -- nothing"), QStringLiteral("está vacía")},
        {QStringLiteral("DELETE FROM NM_PROVA"),
         QStringLiteral("empieza con DELETE y no con SELECT")},
        {QStringLiteral("SELECT 1; DELETE FROM NM_PROVA"),
         QStringLiteral("contiene más de una sentencia")},
        {QStringLiteral("SELECT 1;'x'"), QStringLiteral("contiene más de una sentencia")},
        {QStringLiteral("SELECT * INTO COPIA FROM NM_PROVA"), QStringLiteral("contiene INTO")},
        {QStringLiteral("SELECT * FROM NM_VACAC FOR UPDATE"),
         QStringLiteral("bloquea filas (FOR UPDATE)")},
        {QStringLiteral("SELECT * FROM NM_VACAC FOR KEY SHARE"),
         QStringLiteral("bloquea filas (FOR KEY)")},
        {QStringLiteral("WITH D AS (DELETE FROM NM_PROVA RETURNING *) SELECT * FROM D"),
         QStringLiteral("contiene DELETE")},
        {QStringLiteral("SELECT $$'$$; DELETE FROM NM_PROVA; --'"),
         QStringLiteral("el carácter $ no se admite fuera de un texto")},
        {QStringLiteral("SELECT E'\\''; DELETE FROM NM_PROVA; --'"),
         QStringLiteral("los textos con escapes (E'...') no se admiten")},
        {QStringLiteral("SELECT 'abc FROM GN_PAISE"),
         QStringLiteral("tiene un texto entre comillas sin cerrar")},
        {QStringLiteral("SELECT /* /* */ 1; DELETE FROM NM_PROVA */"),
         QStringLiteral("tiene un comentario anidado")},
        {QStringLiteral("SELECT 1 /* open"), QStringLiteral("tiene un comentario sin cerrar")},
        {QStringLiteral("PRAGMA writable_schema = 1"),
         QStringLiteral("empieza con PRAGMA y no con SELECT")},
        {QStringLiteral("WITH X AS (SELECT 1) INSERT INTO NM_PROVA SELECT * FROM X"),
         QStringLiteral("contiene INSERT")},
        {QStringLiteral("SELECT 1 --\r; DELETE FROM NM_PROVA"),
         QStringLiteral("tiene un comentario -- cortado por un retorno de carro")},
        {QStringLiteral("SELECT $1"),
         QStringLiteral("el carácter $ no se admite fuera de un texto")},
    };
    for (const SqlEngine engine : kEngines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            EXPECT_EQ(readOnlySelectProblem(c.text, engine), c.problem);
        }
    }
}

// Only a statement that calls nothing of the installation's own, nothing that
// changes the session, may run without a transaction to roll back.
TEST(ReadOnlySelect, PlainSelectCallsOnlyFunctionsThatReadTheirArguments)
{
    // An opening parenthesis is not always a call: after IN, EXISTS, AND or an equals sign it only
    // groups. A name followed by a blank, as in count (*), still calls. A schema prefix makes even
    // max not plain, because public.max may be a function of the installation.
    struct Case {
        QString text;
        bool plain;
    } cases[] = {
        {QStringLiteral("SELECT MAX(SEC_EMPL) AS SEC_EMPL FROM NM_VACAC WHERE COD_EMPR = 1 AND "
                        "(DIA_ACUM - DIA_TOMT) >= 0 AND FEC_CAU1 = :PDTFEC_CAU1"),
         true},
        {QStringLiteral("select * from gn_paise"), true},
        {QStringLiteral("SELECT count (*), coalesce(MAX(A), 0) FROM T WHERE B IN (1, 2) AND "
                        "EXISTS (SELECT 1 FROM U) AND C = (SELECT MIN(C) FROM U)"),
         true},
        {QStringLiteral("WITH P AS (SELECT 1 AS X) SELECT (X), ((X)) FROM (SELECT * FROM P) Q"),
         true},
        {QStringLiteral("SELECT 'set_config(' AS T, \"nextval\" FROM T -- pg_sleep(9)"), true},
        {QStringLiteral("SELECT nextval('contador')"), false},
        {QStringLiteral("SELECT set_config('default_transaction_read_only', 'off', false)"), false},
        {QStringLiteral("SELECT MAX(A) FROM T WHERE pg_advisory_lock(1) IS NOT NULL"), false},
        {QStringLiteral("SELECT pg_catalog.set_config ('a.b', 'c', false)"), false},
        {QStringLiteral("SELECT public.max(A) FROM T"), false},
        {QStringLiteral("SELECT \"set_config\"('a.b', 'c', false)"), false},
        {QStringLiteral("SELECT MAX/**/(A) FROM T; SELECT nextval('c')"), false},
        {QStringLiteral("DELETE FROM T"), false},
    };
    for (const SqlEngine engine : kEngines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            EXPECT_EQ(appserver::isPlainSelect(c.text, engine), c.plain);
        }
    }
}

// The providers' own statements are trusted to read only; the check a
// client's text must pass holds for them too, so none writes by mistake.
TEST(ReadOnlySelect, EveryProvidersOwnStatementOnlyReads)
{
    for (const appserver::ProviderDef& provider : appserver::providers()) {
        // A provider without lines has no statement to check, and a text with nothing to run is
        // refused as empty.
        if (provider.lines.empty())
            continue;
        SCOPED_TRACE(provider.name.toString().toStdString());
        for (const SqlEngine engine : kEngines)
            EXPECT_EQ(readOnlySelectProblem(appserver::statementText(provider), engine), QString());
    }
}

TEST(ReadOnlySelect, ReadsQuotedNamesAsItsEngine)
{
    // SQLite takes [X'] as a quoted name, so its apostrophe opens nothing and the DELETE is a
    // second statement. PostgreSQL gives brackets no quoting role: the text opens at that
    // apostrophe and closes at the last one, with the DELETE inside it.
    const QString hidden = QStringLiteral("SELECT [X'] ; DELETE FROM NM_PROVA; --']");
    EXPECT_EQ(readOnlySelectProblem(hidden, SqlEngine::Sqlite),
              QStringLiteral("contiene más de una sentencia"));
    EXPECT_EQ(readOnlySelectProblem(hidden, SqlEngine::PostgreSql), QString());
    // The reverse case: the brackets turn INTO into a plain name for SQLite, while PostgreSQL
    // still meets the keyword.
    const QString bracket = QStringLiteral("SELECT [INTO] FROM T");
    EXPECT_EQ(readOnlySelectProblem(bracket, SqlEngine::Sqlite), QString());
    EXPECT_EQ(readOnlySelectProblem(bracket, SqlEngine::PostgreSql),
              QStringLiteral("contiene INTO"));
}

}  // namespace
