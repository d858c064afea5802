// The statement scanning every query pays before it reaches the engine: the
// parameter names, the driver's placeholders, the read-only check and the
// compared numbers of a client's statement. Each is paired with a floor that
// looks once at every character of the same text, the least any reading of
// it can do.

#include <benchmark/benchmark.h>

#include <QString>

#include "appserver/MNmPvaca/ComparedNumbers.h"
#include "appserver/MNmPvaca/ReadOnlySelect.h"
#include "db/StatementParams.h"
#include "direct/Driver.h"
#include "direct/StatementText.h"

namespace {

const QString kStatement = QStringLiteral(
    "SELECT V.COD_EMPL, E.NOM_EMPL || ' ' || E.APE_EMPL AS NOMBRE, -- who takes the days\r\n"
    "       V.FEC_CAU1, V.FEC_CAU2, (V.DIA_ACUM - V.DIA_TOMT) AS PENDIENTES\r\n"
    "FROM NM_VACAC V /* accrued periods */ JOIN BI_EMPLE E ON E.COD_EMPR = V.COD_EMPR AND\r\n"
    "     E.COD_EMPL = V.COD_EMPL\r\n"
    "WHERE V.COD_EMPR = 1 AND V.COD_EMPL = 1234 AND E.EST_EMPL <> 'R' AND\r\n"
    "      V.FEC_CAU1 >= :PDTFEC_CAU1 AND V.FEC_CAU2 <= :PDTFEC_CAU2 AND\r\n"
    "      E.NOM_EMPL <> 'it''s : not a parameter' AND V.DIA_ACUM::integer > 0.5\r\n"
    "ORDER BY 1, V.FEC_CAU1\r\n");

void BM_Statement(benchmark::State& state, void (*use)(const QString&))
{
    for (auto _ : state)
        use(kStatement);
}

void BM_Statement_Floor(benchmark::State& state, void (*)(const QString&))
{
    for (auto _ : state) {
        qsizetype letters = 0;
        for (const QChar c : kStatement)
            letters += c.isLetterOrNumber() ? 1 : 0;
        benchmark::DoNotOptimize(letters);
    }
}

void paramNames(const QString& text)
{
    benchmark::DoNotOptimize(db::statementParamNames(text, db::SqlEngine::Sqlite));
}

void placeholders(const QString& text)
{
    benchmark::DoNotOptimize(
        direct::withPlaceholders(text, direct::driverInfo(QStringLiteral("PG"))));
}

void readOnly(const QString& text)
{
    benchmark::DoNotOptimize(appserver::readOnlySelectProblem(text, db::SqlEngine::PostgreSql));
}

void comparedNumbers(const QString& text)
{
    benchmark::DoNotOptimize(appserver::parameteriseComparedNumbers(text, db::SqlEngine::Sqlite));
}

BENCHMARK_CAPTURE(BM_Statement, params, paramNames);
BENCHMARK_CAPTURE(BM_Statement_Floor, params, paramNames);
BENCHMARK_CAPTURE(BM_Statement, placeholders, placeholders);
BENCHMARK_CAPTURE(BM_Statement_Floor, placeholders, placeholders);
BENCHMARK_CAPTURE(BM_Statement, readonly, readOnly);
BENCHMARK_CAPTURE(BM_Statement_Floor, readonly, readOnly);
BENCHMARK_CAPTURE(BM_Statement, numbers, comparedNumbers);
BENCHMARK_CAPTURE(BM_Statement_Floor, numbers, comparedNumbers);

}  // namespace

BENCHMARK_MAIN();
