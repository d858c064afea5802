// morvat-pvaca end to end (loading every active contract of a company in the
// groups with a calendar, then the run over every row) on the SQLite demo
// data of 10,000 and 100,000 contracts, against a floor that reads the same
// rows with prepared statements into a vector and inserts one row per loaded
// period, one transaction each. Each iteration works on a fresh copy of the
// seeded file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <map>
#include <vector>

#include "BenchMain.h"
#include "support/SeedRunner.h"

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The seeded file for `contracts`, made once per process.
QString seeded(int contracts)
{
    static std::map<int, QString> files;
    auto found = files.find(contracts);
    if (found != files.end())
        return found->second;
    const QString file = workDir().filePath(QStringLiteral("seed-%1.sqlite").arg(contracts));
    QString output;
    if (morvat::testing::runSeed(
            {QStringLiteral("--db"), file, QStringLiteral("--companies"), QStringLiteral("1"),
             QStringLiteral("--contracts"), QString::number(contracts)},
            {}, &output) != 0)
        qFatal("morvat-seed failed: %s", qPrintable(output));
    return files.emplace(contracts, file).first->second;
}

QString freshCopy(int contracts)
{
    const QString copy = workDir().filePath(QStringLiteral("run.sqlite"));
    QFile::remove(copy);
    QFile::copy(seeded(contracts), copy);
    return copy;
}

void BM_Batch(benchmark::State& state)
{
    const int contracts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = freshCopy(contracts);
        state.ResumeTiming();
        QProcess batch;
        batch.start(
            QStringLiteral(MORVAT_PVACA),
            {QStringLiteral("--db"), file, QStringLiteral("--user"), QStringLiteral("bench"),
             QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--where"),
             QStringLiteral("cod_gpro between 1 and 3"), QStringLiteral("--process"),
             QStringLiteral("all"), QStringLiteral("--start"), QStringLiteral("2027-01-11")});
        if (!batch.waitForFinished(3600000) || batch.exitCode() == 2) {
            state.SkipWithError(batch.readAllStandardError().constData());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * contracts);
    state.SetLabel("linear<=15");
}

// One contract's reads, as plain prepared statements.
struct Row {
    double employee;
    QString contract;
    double sequence;
    double from;
    double to;
    double pending;
};

QSqlQuery prepared(const QSqlDatabase& db, const char* text)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QString::fromLatin1(text)))
        qFatal("%s", qPrintable(query.lastError().text()));
    return query;
}

void BM_Batch_Floor(benchmark::State& state)
{
    const int contracts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = freshCopy(contracts);
        state.ResumeTiming();
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
            db.setDatabaseName(file);
            db.open();
            QSqlQuery active = prepared(
                db,
                "SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE IND_ACTI = 'A' AND COD_EMPR = 1 "
                "AND COD_GPRO BETWEEN 1 AND 3");
            QSqlQuery names = prepared(
                db, "SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = ?");
            QSqlQuery deferrals = prepared(
                db,
                "SELECT A.SEC_EMPL, MAX(A.SEC_APLA), MAX(V.FEC_CAU1), MAX(V.FEC_CAU2), "
                "SUM(A.DIA_APLA - A.DIA_TOMA) FROM NM_APLVA A JOIN NM_VACAC V ON "
                "V.COD_EMPR = A.COD_EMPR AND V.COD_EMPL = A.COD_EMPL AND V.SEC_EMPL = A.SEC_EMPL "
                "WHERE A.COD_EMPR = 1 AND A.COD_EMPL = ? AND A.DIA_APLA - A.DIA_TOMA > 0 "
                "GROUP BY A.SEC_EMPL");
            QSqlQuery periods = prepared(
                db,
                "SELECT SEC_EMPL, FEC_CAU1, FEC_CAU2, DIA_ACUM - DIA_TOMT FROM NM_VACAC WHERE "
                "COD_EMPR = 1 AND COD_EMPL = ? AND DIA_ACUM - DIA_TOMT >= 0");
            QSqlQuery latest = prepared(
                db,
                "SELECT MAX(SEC_EMPL) FROM NM_VACAC WHERE COD_EMPR = 1 AND COD_EMPL = ? AND "
                "DIA_ACUM - DIA_TOMT >= 0 AND FEC_CAU1 = ? AND FEC_CAU2 = ?");
            QSqlQuery last = prepared(
                db,
                "SELECT FEC_CAU2, PER_DISF FROM NM_VACAC WHERE COD_EMPR = 1 AND COD_EMPL = ? "
                "ORDER BY FEC_CAU2 DESC LIMIT 1");
            std::vector<Row> rows;
            active.exec();
            std::vector<std::pair<double, QString>> list;
            while (active.next())
                list.emplace_back(active.value(0).toDouble(), active.value(1).toString());
            for (const auto& [employee, contract] : list) {
                names.addBindValue(employee);
                names.exec();
                names.next();
                deferrals.addBindValue(employee);
                deferrals.exec();
                while (deferrals.next()) {
                    rows.push_back({employee, contract, deferrals.value(0).toDouble(),
                                    deferrals.value(2).toDouble(), deferrals.value(3).toDouble(),
                                    deferrals.value(4).toDouble()});
                }
                periods.addBindValue(employee);
                periods.exec();
                while (periods.next()) {
                    latest.addBindValue(employee);
                    latest.addBindValue(periods.value(1));
                    latest.addBindValue(periods.value(2));
                    latest.exec();
                    latest.next();
                    if (latest.value(0).toDouble() == periods.value(0).toDouble() &&
                        periods.value(3).toDouble() >= 0.5) {
                        rows.push_back({employee, contract, periods.value(0).toDouble(),
                                        periods.value(1).toDouble(), periods.value(2).toDouble(),
                                        periods.value(3).toDouble()});
                    }
                }
                last.addBindValue(employee);
                last.exec();
                last.next();
            }
            QSqlQuery(db).exec(QStringLiteral(
                "CREATE TEMP TABLE FLOOR_PROVA (COD_EMPL REAL, NRO_CONT TEXT, SEC_EMPL REAL, "
                "FEC_DESD REAL, FEC_HAST REAL, DIA_PEND REAL)"));
            QSqlQuery insert = prepared(db, "INSERT INTO FLOOR_PROVA VALUES (?, ?, ?, ?, ?, ?)");
            for (const Row& row : rows) {
                db.transaction();
                for (const QVariant& value :
                     {QVariant(row.employee), QVariant(row.contract), QVariant(row.sequence),
                      QVariant(row.from), QVariant(row.to), QVariant(row.pending)})
                    insert.addBindValue(value);
                insert.exec();
                db.commit();
            }
            benchmark::DoNotOptimize(rows.size());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    }
    state.SetItemsProcessed(state.iterations() * contracts);
}

}  // namespace

BENCHMARK(BM_Batch)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_Batch_Floor)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
