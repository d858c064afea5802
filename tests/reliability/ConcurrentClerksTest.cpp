// Four clerks run the same 200 marked rows at once, each a morvat-pvaca
// process of its own on one PostgreSQL database: every vacation is stored
// exactly once, each row one process did not store is a refusal in that
// process's error report, no process hangs, and the runs' cleaning of their
// own error logs leaves other sessions' rows alone.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include "PgSession.h"
#include "TwentyRows.h"
#include "support/PgEnvironment.h"
#include "support/TestDatabase.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::Backend;
using morvat::testing::FreshConnection;
using morvat::testing::TestDatabase;

// Each clerk is a separate process on the same 200 rows, so up to 800 attempts compete for 200
// vacations. The timeout is one budget for all the clerks together, not one for each.
constexpr int kClerks = 4;
constexpr int kRows = 200;
constexpr int kTimeoutMs = 120000;

// Returns the first column of the first row as an int. A statement that fails or yields no row
// gives -1, which can't be mistaken for a count.
int scalar(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
    return query.next() ? query.value(0).toInt() : -1;
}

// The accrued periods (SEC_EMPL 1) in a work table written by --list.
int accruedRows(const QString& path)
{
    // -1 stands for a work table that is missing or empty, which the test must tell apart from 0,
    // a table with no accrued period left.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return -1;
    const QStringList header = lines.first().split(u',');
    // Columns are found by their header name, so their order in the file doesn't matter. A missing
    // column gives index -1, for which value() returns an empty string, so no row would match.
    const qsizetype sequence = header.indexOf(u"SEC_EMPL"_s);
    const qsizetype from = header.indexOf(u"FEC_DESD"_s);
    int rows = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u',');
        // Both cells have to match: rows with another sequence or another start date, such as
        // projected periods, are not counted. value() also keeps a short line from being read out
        // of range.
        if (cells.value(sequence) == u"1" && cells.value(from) == u"2018-01-01")
            ++rows;
    }
    return rows;
}

// A skip or a fatal failure in SetUp keeps the test body from running, so the body can rely on a
// cluster being there.
class ConcurrentClerksPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MORVAT_REQUIRE_POSTGRESQL();
        if (!morvat::testing::PostgreSqlInstalled())
            GTEST_SKIP() << "the PostgreSQL server programs are not installed";
        ASSERT_NE(morvat::testing::SharedCluster(), nullptr);
    }
};

TEST_F(ConcurrentClerksPostgreSQLTest, EveryVacationIsStoredOnceAndTheOthersAreRefused)
{
    TestDatabase database(Backend::PostgreSql, TestDatabase::Contents::Empty);
    ASSERT_TRUE(database.valid());
    const QString user = database.user();
    {
        FreshConnection writer(database);
        // The third argument is the first employee who schedules a deferral. It lies one past the
        // last employee here, so all 200 vacations come from periods, in line with the SEC_APLA 0
        // written to rows.csv.
        morvat::testing::WriteCompany(writer.db(), kRows, morvat::testing::kFirstEmployee + kRows);
        // Other sessions' log rows of the same company, user and program.
        for (int session : {424242, 424243}) {
            QSqlQuery insert(writer.db());
            // Cleaning by company, user and program without regard to RMT_LOGP would delete these
            // two rows too, and the last check would then count fewer than 2.
            ASSERT_TRUE(insert.prepare(
                u"INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, "
                u"COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES (?, 45000, 'A', ?, ?, "
                u"?, 'MNmPvaca', 45000, 0, 'de otra sesión')"_s));
            insert.addBindValue(user.toUpper());
            insert.addBindValue(morvat::testing::kTwentyRowsCompany);
            insert.addBindValue(session);
            insert.addBindValue(user.toUpper());
            ASSERT_TRUE(insert.exec());
        }
    }
    QTemporaryDir dir;
    {
        QFile rows(dir.filePath(u"rows.csv"_s));
        ASSERT_TRUE(rows.open(QIODevice::WriteOnly));
        rows.write("COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA\n");
        // The single argument fills both %1 places: employee 7 would give "7,C-7,1,0".
        for (int e = morvat::testing::kFirstEmployee; e < morvat::testing::kFirstEmployee + kRows;
             ++e)
            rows.write(QStringLiteral("%1,C-%1,1,0\n").arg(e).toUtf8());
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"MORVAT_PASSWORD"_s, database.password());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    std::vector<std::unique_ptr<QProcess>> clerks;
    QElapsedTimer timer;
    // Started before the first clerk, so that the time spent starting the processes counts against
    // the shared budget.
    timer.start();
    for (int i = 0; i < kClerks; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(dir.path());
        // start() doesn't wait for the process to end, which lets the runs overlap. They share the
        // working directory and read the same rows.csv, so the list and report names carry the
        // clerk's number to keep one from overwriting another's.
        process->start(QStringLiteral(MORVAT_PVACA),
                       {u"--db"_s, database.alias(), u"--user"_s, user, u"--company"_s,
                        QString::number(morvat::testing::kTwentyRowsCompany), u"--process"_s,
                        u"rows.csv"_s, u"--start"_s, u"2019-03-15"_s, u"--list"_s,
                        u"list-%1.csv"_s.arg(i), u"--report"_s, u"report-%1.txt"_s.arg(i)});
        clerks.push_back(std::move(process));
    }
    int stored = 0;
    for (int i = 0; i < kClerks; ++i) {
        QProcess& process = *clerks[static_cast<std::size_t>(i)];
        // Each wait gets what is left of the budget: after 100000 ms, 20000 remain. The floor of 1
        // matters once the budget is spent, because a timeout of -1 would make QProcess wait
        // without limit.
        const bool finished = process.waitForFinished(
            std::max<int>(1, kTimeoutMs - static_cast<int>(timer.elapsed())));
        if (!finished) {
            // The killed process is waited for so that it is reaped, and its list and report,
            // perhaps half written, are not evaluated.
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "clerk " << i << " still running after " << kTimeoutMs << " ms";
            continue;
        }
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        QFile report(dir.filePath(u"report-%1.txt"_s.arg(i)));
        const QString text =
            report.open(QIODevice::ReadOnly) ? QString::fromUtf8(report.readAll()) : QString();
        // A period another clerk had scheduled before this one loaded is
        // not offered again (its line of the file is told); every period
        // offered is marked. A clerk offered none has nothing to run.
        const int offered = accruedRows(dir.filePath(u"list-%1.csv"_s.arg(i)));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << i;
        if (offered == 0) {
            EXPECT_EQ(process.exitCode(), 2) << "clerk " << i << ": " << err.toStdString();
        } else {
            EXPECT_TRUE(process.exitCode() == 0 || process.exitCode() == 1)
                << "clerk " << i << " exit " << process.exitCode() << ": " << err.toStdString();
            EXPECT_TRUE(out.contains("Registros procesados: ")) << out.toStdString();
        }
        // One refusal message is counted per refused row, and the rest of the offered rows are
        // taken as stored: 200 offered with 150 refusals means 50 stored. Over all clerks these
        // must add up to 200, so a row claimed by two clerks or by none shows in the sum.
        const int refused = static_cast<int>(text.count(u"ya tiene vacaciones programadas"_s));
        std::printf("[ clerks   ] clerk %d offered %d, stored %d, refused %d\n", i, offered,
                    offered - refused, refused);
        stored += offered - refused;
        for (const QByteArray& seen : {out, err, text.toUtf8()})
            EXPECT_FALSE(seen.contains(morvat::testing::kMarkerPassword));
    }
    std::printf("[ clerks   ] %d clerks, %d rows each, in %lld ms\n", kClerks, kRows,
                static_cast<long long>(timer.elapsed()));
    EXPECT_EQ(stored, kRows) << "stored by one clerk or refused to the others";

    FreshConnection reader(database);
    EXPECT_EQ(scalar(reader.db(), u"SELECT COUNT(*) FROM NM_PROVA"_s), kRows);
    // Together with the total above, 200 distinct employees among 200 rows rules out a second
    // vacation for the same employee.
    EXPECT_EQ(scalar(reader.db(), u"SELECT COUNT(DISTINCT COD_EMPL) FROM NM_PROVA"_s), kRows);
    // Every period starts with 10 days taken, so a vacation of 5 days must leave 15. The LEFT JOIN
    // keeps periods without a vacation, and COALESCE counts them as 0 days; a NULL difference
    // would drop out of the WHERE unnoticed.
    EXPECT_EQ(scalar(reader.db(),
                     u"SELECT COUNT(*) FROM NM_VACAC V LEFT JOIN NM_PROVA P ON P.COD_EMPR = "
                     u"V.COD_EMPR AND P.COD_EMPL = V.COD_EMPL AND P.SEC_EMPL = V.SEC_EMPL WHERE "
                     u"ABS(V.DIA_TOMT - 10 - COALESCE(P.DIA_DISF, 0)) > 0.000001"_s),
              0)
        << "taken days match the stored vacations";
    EXPECT_EQ(scalar(reader.db(), u"SELECT COUNT(*) FROM NM_VACAC"_s), kRows)
        << "no projected period appeared";
    EXPECT_EQ(scalar(reader.db(),
                     u"SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP IN (424242, "
                     u"424243)"_s),
              2)
        << "the runs clean only their own sessions' log";
}

}  // namespace
