// The batch command killed (SIGKILL) at a random moment of a run over 500
// marked rows, 20 times on each engine: afterwards the database is whole
// (integrity_check on SQLite), every scheduled vacation is one the
// uninterrupted run stores, column for column, its days are taken exactly
// once from its period or deferral, and running the same rows again stores
// exactly the missing ones. The kill moments come from a fixed seed: most
// fall after a random number of stored rows, the others at a random time
// before the first row, while the work table loads. Stopped by SIGTERM or
// SIGINT instead, the run ends between rows with its report; a reader of its
// output that goes away does not end it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>

#include <fcntl.h>
#include <unistd.h>

#include "TwentyRows.h"
#include "module/UNmPvaca/FormHarness.h"
#include "support/BackendTest.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::FreshConnection;
using morvat::testing::kFirstEmployee;
using morvat::testing::ReadScheduledVacations;
using morvat::testing::Scalar;
using morvat::testing::TestDatabase;

constexpr int kRows = 500;
// The last 100 employees schedule a deferral, the others their period.
constexpr int kFirstDeferral = kFirstEmployee + 400;
constexpr int kIterations = 20;
constexpr int kRunTimeoutMs = 60000;
constexpr std::uint32_t kSeed = 20190315;
// Period 1 of every employee has 10 of its 15 days taken; deferrals none.
constexpr double kPeriodTaken = 10;

// The company of the runs, written once per engine and copied for each run.
const morvat::testing::Seed& crashSeed()
{
    static const morvat::testing::Seed seed{
        u"crash-company"_s, [](const TestDatabase& database) {
            const FreshConnection writer(database);
            ASSERT_TRUE(writer.db().isOpen()) << writer.db().lastError().text().toStdString();
            morvat::testing::WriteCompany(writer.db(), kRows, kFirstDeferral);
        }};
    return seed;
}

// The scheduled vacations: every NM_PROVA column but the run's time, by employee.
QMap<int, QString> scheduled(const FreshConnection& c)
{
    return ReadScheduledVacations(c.db());
}

// Fails unless the database is whole, each scheduled vacation is the one
// the uninterrupted run stores for its employee, and the taken days of each
// period and deferral grew by exactly the days scheduled from it.
void expectConsistent(const FreshConnection& c, const QMap<int, QString>& complete,
                      const std::string& context)
{
    if (c.db().driverName() == u"QSQLITE") {
        EXPECT_EQ(morvat::testing::IntegrityCheck(c.db()).toStdString(), "ok") << context;
    }
    const QMap<int, QString> now = scheduled(c);
    for (auto it = now.begin(); it != now.end(); ++it) {
        EXPECT_EQ(it.value().toStdString(), complete.value(it.key()).toStdString())
            << context << ": employee " << it.key();
    }
    QMap<int, double> days;
    QSqlQuery query(c.db());
    EXPECT_TRUE(query.exec(u"SELECT COD_EMPL, SEC_APLA, DIA_DISF FROM NM_PROVA"_s));
    while (query.next()) {
        const int employee = query.value(0).toInt();
        EXPECT_EQ(query.value(1).toInt(), employee >= kFirstDeferral ? 1 : 0)
            << context << ": employee " << employee;
        days.insert(employee, query.value(2).toDouble());
    }
    int periods = 0;
    EXPECT_TRUE(query.exec(u"SELECT COD_EMPL, DIA_TOMT FROM NM_VACAC"_s));
    while (query.next()) {
        const int employee = query.value(0).toInt();
        const double added = employee >= kFirstDeferral ? 0 : days.value(employee, 0);
        EXPECT_NEAR(query.value(1).toDouble(), kPeriodTaken + added, 1e-9)
            << context << ": period of employee " << employee;
        ++periods;
    }
    int deferrals = 0;
    EXPECT_TRUE(query.exec(u"SELECT COD_EMPL, DIA_TOMA FROM NM_APLVA"_s));
    while (query.next()) {
        const int employee = query.value(0).toInt();
        EXPECT_NEAR(query.value(1).toDouble(), days.value(employee, 0), 1e-9)
            << context << ": deferral of employee " << employee;
        ++deferrals;
    }
    EXPECT_EQ(periods, kRows) << context;
    EXPECT_EQ(deferrals, kFirstEmployee + kRows - kFirstDeferral) << context;
}

// When to kill the run: once `rows` vacations are stored, or (rows 0)
// `afterMs` after the start. A signal other than SIGKILL is the command's
// to answer: the run is then waited for.
struct KillPoint {
    int rows = 0;
    qint64 afterMs = 0;
    int signal = SIGKILL;
};

// What else the run is given: options after the usual ones, and a channel
// whose reader goes away as soon as the command starts.
struct Extras {
    QStringList arguments;
    std::optional<QProcess::ProcessChannel> closed;
};

struct Outcome {
    bool killed = false;    // the test killed it (or sent it the signal)
    bool finished = false;  // it ended by itself, within the bound
    int status = -1;
    qint64 firstRowMs = -1;  // when the first vacation was seen stored
    qint64 ms = 0;
    QString out;
    QString err;
};

class CrashTest : public morvat::testing::BackendTest {
protected:
    const morvat::testing::Seed* seed() const override { return &crashSeed(); }

    void prepare() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile rows(m_dir.filePath(u"rows.csv"_s));
        ASSERT_TRUE(rows.open(QIODevice::WriteOnly));
        rows.write("COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA\n");
        for (int e = kFirstEmployee; e < kFirstEmployee + kRows; ++e)
            rows.write(u"%1,C-%1,1,%2\n"_s.arg(e).arg(e >= kFirstDeferral ? 1 : 0).toUtf8());
    }

    // The batch command over the marked rows of company 9 on `database`,
    // watched through `watch`; killed (or signalled) at `kill` when given,
    // and killed in any case once it outlives the bound.
    Outcome run(const TestDatabase& database, const FreshConnection& watch,
                std::optional<KillPoint> kill, const Extras& extras = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"MORVAT_PASSWORD"_s, database.password());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(m_dir.path());
        const QString user = database.user().isEmpty() ? u"clerk"_s : database.user();
        // The channel goes into a pipe of the test's own whose reading end is
        // closed once the command runs (QProcess would go on reading and
        // dropping a channel it was told to close); the command does not
        // inherit that end.
        std::array<int, 2> pipe{-1, -1};
        if (extras.closed) {
            if (::pipe2(pipe.data(), O_CLOEXEC) != 0) {
                ADD_FAILURE() << "no pipe";
                return {};
            }
            const QString end = u"/proc/self/fd/%1"_s.arg(pipe[1]);
            if (*extras.closed == QProcess::StandardOutput)
                child.setStandardOutputFile(end);
            else
                child.setStandardErrorFile(end);
        }
        QElapsedTimer clock;
        clock.start();
        child.start(QStringLiteral(MORVAT_PVACA),
                    QStringList{u"--db"_s, database.alias(), u"--user"_s, user, u"--company"_s,
                                QString::number(morvat::testing::kTwentyRowsCompany),
                                u"--process"_s, u"rows.csv"_s, u"--start"_s, u"2019-03-15"_s} +
                        extras.arguments);
        Outcome result;
        const bool started = child.waitForStarted(10000);
        for (const int end : pipe) {
            if (end >= 0)
                ::close(end);
        }
        if (!started) {
            ADD_FAILURE() << "morvat-pvaca did not start";
            return result;
        }
        bool signalled = false;
        while (!child.waitForFinished(1) && child.state() != QProcess::NotRunning) {
            const qint64 now = clock.elapsed();
            if (now > kRunTimeoutMs) {
                ADD_FAILURE() << "morvat-pvaca still running after " << kRunTimeoutMs << " ms";
                break;
            }
            const bool watchRows = !kill || kill->rows > 0;
            const int stored =
                watchRows ? Scalar(watch.db(), u"SELECT COUNT(*) FROM NM_PROVA"_s).toInt() : 0;
            if (stored > 0 && result.firstRowMs < 0)
                result.firstRowMs = now;
            if (kill && (kill->rows > 0 ? stored >= kill->rows : now >= kill->afterMs)) {
                result.killed = true;
                if (kill->signal == SIGKILL)
                    break;
                ::kill(static_cast<pid_t>(child.processId()), kill->signal);
                signalled = true;
                kill.reset();
            }
        }
        if (child.state() != QProcess::NotRunning) {
            child.kill();  // SIGKILL
            child.waitForFinished(10000);
        } else {
            result.killed = signalled;  // a kill that came after the end is none
            result.finished = child.exitStatus() == QProcess::NormalExit;
            result.status = child.exitCode();
        }
        result.ms = clock.elapsed();
        result.out = QString::fromUtf8(child.readAllStandardOutput());
        result.err = QString::fromUtf8(child.readAllStandardError());
        return result;
    }

    // On PostgreSQL the killed session's server process may still be
    // finishing a commit the client sent; what it leaves is read after.
    static void settle(const FreshConnection& watch)
    {
        if (watch.db().driverName() != u"QPSQL")
            return;
        QElapsedTimer clock;
        clock.start();
        while (Scalar(watch.db(),
                      u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                      u"current_database() AND pid <> pg_backend_pid() AND "
                      u"backend_type = 'client backend'"_s)
                   .toInt() > 0) {
            if (clock.elapsed() > 10000) {
                ADD_FAILURE() << "the killed session is still on the server";
                return;
            }
            QThread::msleep(5);
        }
    }

    QTemporaryDir m_dir;
};

TEST_P(CrashTest, AKilledRunLeavesWholeVacationsAndTheNextStoresTheRest)
{
    QElapsedTimer total;
    total.start();
    // The uninterrupted run: what every vacation looks like stored, and
    // when the rows start to be stored.
    QMap<int, QString> complete;
    qint64 firstRowMs = 0;
    {
        const std::unique_ptr<TestDatabase> copy = testDatabase().copy();
        ASSERT_TRUE(copy->valid());
        const FreshConnection watch(*copy);
        const Outcome whole = run(*copy, watch, std::nullopt);
        ASSERT_TRUE(whole.finished) << whole.err.toStdString();
        ASSERT_EQ(whole.status, 0) << whole.err.toStdString();
        complete = scheduled(watch);
        ASSERT_EQ(complete.size(), kRows);
        expectConsistent(watch, complete, "uninterrupted run");
        firstRowMs = std::max<qint64>(whole.firstRowMs, 1);
        std::printf("[ crash    ] uninterrupted run: %lld ms, first row stored at %lld ms\n",
                    static_cast<long long>(whole.ms), static_cast<long long>(whole.firstRowMs));
    }

    std::mt19937 random(kSeed);
    // About one in five kills falls before the first row, while loading.
    std::uniform_int_distribution<int> target(-kRows / 4, kRows - 1);
    std::uniform_int_distribution<qint64> moment(0, firstRowMs);
    int whileLoading = 0;
    int whileStoring = 0;
    int notKilled = 0;
    for (int i = 1; i <= kIterations; ++i) {
        const std::string context = "iteration " + std::to_string(i);
        SCOPED_TRACE(context);
        const int rows = std::max(target(random), 0);
        const KillPoint kill{rows, rows > 0 ? 0 : moment(random)};

        const std::unique_ptr<TestDatabase> copy = testDatabase().copy();
        ASSERT_TRUE(copy->valid());
        const FreshConnection watch(*copy);
        const Outcome killed = run(*copy, watch, kill);
        settle(watch);
        const int before = Scalar(watch.db(), u"SELECT COUNT(*) FROM NM_PROVA"_s).toInt();
        if (!killed.killed)
            ++notKilled;
        else if (before == 0)
            ++whileLoading;
        else
            ++whileStoring;
        if (kill.rows > 0 && killed.killed) {
            EXPECT_GE(before, kill.rows);
        }
        expectConsistent(watch, complete, context + " after the kill");

        const Outcome again = run(*copy, watch, std::nullopt);
        ASSERT_TRUE(again.finished) << again.err.toStdString();
        // The rows stored before no longer load: the file's lines for them
        // are told, and a file none of whose rows is left processes nothing.
        int status = 0;
        if (before == kRows)
            status = 2;
        else if (before > 0)
            status = 1;
        EXPECT_EQ(again.status, status) << again.err.toStdString();
        EXPECT_EQ(again.err.count(u"ninguna fila cargada tiene"_s), before);
        const QMap<int, QString> after = scheduled(watch);
        EXPECT_EQ(after.size(), kRows)
            << "stored " << before << " before, the rerun stored " << after.size() - before
            << " of the missing " << kRows - before;
        EXPECT_EQ(after, complete);
        expectConsistent(watch, complete, context + " after the rerun");
        std::printf("[ crash    ] %2d: %s %lld ms in, %3d stored; rerun stored %3d in %lld ms\n", i,
                    killed.killed ? "killed" : "ended ", static_cast<long long>(killed.ms), before,
                    static_cast<int>(after.size()) - before, static_cast<long long>(again.ms));
    }
    std::printf(
        "[ crash    ] %d iterations: %d killed while storing, %d while loading, %d ended "
        "first; %lld ms in all\n",
        kIterations, whileStoring, whileLoading, notKilled,
        static_cast<long long>(total.elapsed()));
    EXPECT_GE(whileStoring, kIterations / 2) << "most kills fall during the run";
}

TEST_P(CrashTest, AStopSignalEndsTheRunBetweenRowsAndTheReportIsWritten)
{
    QMap<int, QString> complete;
    {
        const std::unique_ptr<TestDatabase> copy = testDatabase().copy();
        ASSERT_TRUE(copy->valid());
        const FreshConnection watch(*copy);
        ASSERT_EQ(run(*copy, watch, std::nullopt).status, 0);
        complete = scheduled(watch);
    }
    const QStringList report{u"--report"_s, u"errores.txt"_s};
    for (const int signal : {SIGTERM, SIGINT}) {
        const std::string context = "signal " + std::to_string(signal);
        SCOPED_TRACE(context);
        QFile::remove(m_dir.filePath(u"errores.txt"_s));
        const std::unique_ptr<TestDatabase> copy = testDatabase().copy();
        ASSERT_TRUE(copy->valid());
        const FreshConnection watch(*copy);

        const Outcome stopped = run(*copy, watch, KillPoint{kRows / 5, 0, signal}, {report});

        ASSERT_TRUE(stopped.killed);
        ASSERT_TRUE(stopped.finished) << "ended by the signal itself";
        EXPECT_EQ(stopped.status, 2) << stopped.err.toStdString();
        // It stopped soon after the signal, not at the end; the count is of
        // the work table's rows gone through, the unmarked projected
        // periods among them.
        const int stored = Scalar(watch.db(), u"SELECT COUNT(*) FROM NM_PROVA"_s).toInt();
        EXPECT_GE(stored, kRows / 5);
        EXPECT_LT(stored, kRows / 2);
        static const QRegularExpression told(
            u"Proceso interrumpido\\. Registros procesados: (\\d+) de (\\d+)\\.\n"_s);
        const QRegularExpressionMatch match = told.match(stopped.err);
        ASSERT_TRUE(match.hasMatch()) << stopped.err.toStdString();
        EXPECT_GE(match.captured(1).toInt(), stored);
        EXPECT_LT(match.captured(1).toInt(), match.captured(2).toInt());
        expectConsistent(watch, complete, context);
        QFile written(m_dir.filePath(u"errores.txt"_s));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("Reporte de Errores de MNmPvaca"));
    }
}

TEST_P(CrashTest, AReaderThatGoesAwayCostsItsOutputNotTheRun)
{
    const QStringList watched{u"--progress"_s, u"--report"_s, u"errores.txt"_s};
    for (const QProcess::ProcessChannel closed :
         {QProcess::StandardOutput, QProcess::StandardError}) {
        const std::string context = closed == QProcess::StandardOutput ? "stdout" : "stderr";
        SCOPED_TRACE(context);
        QFile::remove(m_dir.filePath(u"errores.txt"_s));
        const std::unique_ptr<TestDatabase> copy = testDatabase().copy();
        ASSERT_TRUE(copy->valid());
        const FreshConnection watch(*copy);

        const Outcome whole = run(*copy, watch, std::nullopt, {watched, closed});

        ASSERT_TRUE(whole.finished) << "ended by SIGPIPE";
        EXPECT_EQ(whole.status, 0) << whole.err.toStdString();
        EXPECT_EQ(scheduled(watch).size(), kRows);
        EXPECT_TRUE(QFile::exists(m_dir.filePath(u"errores.txt"_s)));
        // The other stream still has its part.
        if (closed == QProcess::StandardError) {
            EXPECT_TRUE(whole.out.contains(u"Proceso Terminado Exitosamente."_s))
                << whole.out.toStdString();
        } else {
            EXPECT_TRUE(whole.err.contains(u"%1/%1"_s.arg(kRows))) << whole.err.toStdString();
        }
    }
}

MORVAT_INSTANTIATE_BACKENDS(CrashTest);

}  // namespace
