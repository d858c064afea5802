// Many clerks on machines of their own: each clerk process in a network
// namespace of its own, joined by veth pairs to a bridge the test makes, two
// morvat-server instances on the bridge's address over one PostgreSQL that
// the clerks cannot reach. Clerks share their rows in pairs, so that two of
// them race for every vacation: each is stored once, none is lost.
//
// MORVAT_CLERKS (default 8) and MORVAT_CLERK_ROWS (rows per pair, default 6)
// size the run; scripts/soak runs it large. MORVAT_CLERK_DELAY_MS delays each
// clerk's link by that round trip (a hub and a delaying wire on it), and
// MORVAT_CLERK_COUNT_CALLS=1 has the clerks' gRPC trace its calls, which the
// test counts (tracing slows the clerks: a run that counts is not one to
// time). It prints one line with the run's throughput, the per-row latency
// over the clerks and, when counted, the calls.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "direct/ConnectionSpec.h"
#include "reliability/TwentyRows.h"
#include "support/PgEnvironment.h"
#include "support/ServerProcess.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::Backend;
using morvat::testing::FreshConnection;
using morvat::testing::ServerProcess;
using morvat::testing::StoredVacations;
using morvat::testing::TestDatabase;

constexpr int kMaxClerks = 200;
// The clerks' run is bounded: at least this long, more for a large one.
constexpr int kRunTimeoutMs = 45000;
constexpr int kRunTimeoutPerRowMs = 100;
constexpr int kCommandTimeoutMs = 10000;

int sizeFrom(const char* variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : fallback;
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// `program arguments`, its exit status, or -1 when it did not end normally.
int run(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Fails the test unless `ip arguments` succeeds.
void ip(const QStringList& arguments)
{
    QString output;
    EXPECT_EQ(run(u"ip"_s, arguments, &output), 0)
        << "ip " << arguments.join(u' ').toStdString() << ": " << output.toStdString();
}

// A bridge in this namespace with the address 10.213.S.1/24 (S one no other
// interface here uses) and `machines` namespaces, each joined to it by a veth
// pair and given 10.213.S.(10 + n). With `delayMs`, each machine's link is
// delayed by that round trip: its veth end is on a bridge of its own with a
// tap that a hub serves, and a delaying wire joins the hub to a tap on the
// network's bridge, half the delay each way. Names carry the process id, so
// that runs side by side do not meet; everything is removed at the end.
class TestNetwork {
public:
    explicit TestNetwork(int machines, int delayMs = 0)
        : m_prefix(u"mv%1"_s.arg(::getpid())), m_subnet(freeSubnet()), m_delayMs(delayMs)
    {
        if (m_subnet.isEmpty())
            return;
        ip({u"link"_s, u"add"_s, bridge(), u"type"_s, u"bridge"_s});
        ip({u"addr"_s, u"add"_s, hostAddress() + u"/24"_s, u"dev"_s, bridge()});
        ip({u"link"_s, u"set"_s, bridge(), u"up"_s});
        for (int n = 0; n < machines; ++n)
            addMachine(n);
    }
    ~TestNetwork()
    {
        // A namespace takes its end of the veth pair with it, and the other
        // end goes too.
        for (const QString& name : m_namespaces)
            run(u"ip"_s, {u"netns"_s, u"delete"_s, name});
        for (const qint64 hub : m_hubs)
            ::kill(static_cast<pid_t>(hub), SIGTERM);
        for (const qint64 group : m_wireGroups)
            ::kill(static_cast<pid_t>(-group), SIGTERM);
        for (const QString& link : m_delayLinks)
            run(u"ip"_s, {u"link"_s, u"delete"_s, link});
        if (!m_subnet.isEmpty())
            run(u"ip"_s, {u"link"_s, u"delete"_s, bridge()});
    }
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    bool valid() const { return !m_subnet.isEmpty(); }
    QString hostAddress() const { return m_subnet + u".1"_s; }
    const QString& machine(int n) const { return m_namespaces[n]; }

    // Whether a TCP connection from machine `n` to `address`:`port` opens.
    bool connects(int n, const QString& address, int port) const
    {
        return run(u"ip"_s, {u"netns"_s, u"exec"_s, machine(n), u"timeout"_s, u"3"_s, u"bash"_s,
                             u"-c"_s, u"exec 3<>/dev/tcp/%1/%2"_s.arg(address).arg(port)}) == 0;
    }

    // Measures the round trip from machine `n` to `address`:`port` while
    // the clerks run (it grows when the CPUs are busy): `samples` TCP
    // handshakes, one every 20 ms, each one round trip. Read its median
    // with medianMs() when it has ended.
    std::unique_ptr<QProcess> startRoundTrips(int n, const QString& address, int port,
                                              int samples) const
    {
        auto probe = std::make_unique<QProcess>();
        probe->start(u"ip"_s, {u"netns"_s, u"exec"_s, machine(n), u"python3"_s, u"-c"_s,
                               u"import socket, statistics, sys, time\n"
                               u"times = []\n"
                               u"for _ in range(int(sys.argv[3])):\n"
                               u"    s = socket.socket()\n"
                               u"    start = time.perf_counter()\n"
                               u"    s.connect((sys.argv[1], int(sys.argv[2])))\n"
                               u"    times.append(time.perf_counter() - start)\n"
                               u"    s.close()\n"
                               u"    time.sleep(0.02)\n"
                               u"print(statistics.median(times) * 1000)\n"_s,
                               address, QString::number(port), QString::number(samples)});
        return probe;
    }

    // The median a round-trip probe measured, in milliseconds; -1 when it
    // failed.
    static double medianMs(QProcess& probe)
    {
        if (!probe.waitForFinished(kCommandTimeoutMs) || probe.exitCode() != 0)
            return -1;
        bool ok = false;
        const double milliseconds = QString::fromUtf8(probe.readAll()).trimmed().toDouble(&ok);
        return ok ? milliseconds : -1;
    }

private:
    QString bridge() const { return m_prefix + u"b"_s; }

    // The hub and the wire between machine `n`'s veth end `outer` and the
    // network's bridge.
    void delay(int n, const QString& outer)
    {
        const QString own = m_prefix + u"d%1"_s.arg(n);
        const QString hubTap = m_prefix + u"a%1"_s.arg(n);
        const QString wireTap = m_prefix + u"t%1"_s.arg(n);
        ip({u"link"_s, u"add"_s, own, u"type"_s, u"bridge"_s});
        m_delayLinks << own;
        ip({u"tuntap"_s, u"add"_s, u"dev"_s, hubTap, u"mode"_s, u"tap"_s});
        m_delayLinks << hubTap;
        ip({u"tuntap"_s, u"add"_s, u"dev"_s, wireTap, u"mode"_s, u"tap"_s});
        m_delayLinks << wireTap;
        ip({u"link"_s, u"set"_s, outer, u"master"_s, own, u"up"_s});
        ip({u"link"_s, u"set"_s, hubTap, u"master"_s, own, u"up"_s});
        ip({u"link"_s, u"set"_s, wireTap, u"master"_s, bridge(), u"up"_s});
        ip({u"link"_s, u"set"_s, own, u"up"_s});

        const QString dir = m_wires.filePath(u"machine-%1"_s.arg(n));
        const QString log = dir + u".log"_s;
        EXPECT_EQ(
            run(u"sh"_s, {u"-c"_s,
                          u"vde_switch --daemon --hub --tap %1 --sock %2 "
                          u"--pidfile %2.switch </dev/null >%3 2>&1"_s.arg(hubTap, dir, log)}),
            0)
            << readAll(log).toStdString();
        addProcess(m_hubs, dir + u".switch"_s);
        // The wire ends when its input does: `sleep infinity` holds it open.
        // The shell leads a session of its own, so its process group is
        // the wire's and the sleep's.
        const QString wire = dir + u".wire"_s;
        EXPECT_EQ(
            run(u"setsid"_s, {u"-f"_s, u"sh"_s, u"-c"_s,
                              u"echo $$ >%4; exec </dev/null >>%3 2>&1; sleep infinity | "
                              u"wirefilter -v %2:tap://%1 -d %5"_s.arg(wireTap, dir, log, wire)
                                  .arg(m_delayMs / 2.0)}),
            0);
        addProcess(m_wireGroups, wire);
    }

    // The process id in `pidFile`, which a process that went to the
    // background writes soon, to end at the end; fails the test when there
    // is none (an id of 0 would name this test's own group).
    static void addProcess(QList<qint64>& into, const QString& pidFile)
    {
        for (int waited = 0; waited < 100 && readAll(pidFile).trimmed().isEmpty(); ++waited)
            QThread::msleep(20);
        const qint64 pid = readAll(pidFile).trimmed().toLongLong();
        if (pid > 0)
            into << pid;
        else
            ADD_FAILURE() << "no process id in " << pidFile.toStdString();
    }

    void addMachine(int n)
    {
        const QString name = m_prefix + u"-c%1"_s.arg(n);
        const QString outer = m_prefix + u"h%1"_s.arg(n);
        const QString inner = m_prefix + u"n%1"_s.arg(n);
        ip({u"netns"_s, u"add"_s, name});
        m_namespaces << name;
        ip({u"link"_s, u"add"_s, outer, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, inner});
        ip({u"link"_s, u"set"_s, inner, u"netns"_s, name});
        if (m_delayMs > 0)
            delay(n, outer);
        else
            ip({u"link"_s, u"set"_s, outer, u"master"_s, bridge(), u"up"_s});
        const QStringList inside{u"netns"_s, u"exec"_s, name, u"ip"_s};
        ip(inside +
           QStringList{u"addr"_s, u"add"_s, m_subnet + u".%1/24"_s.arg(10 + n), u"dev"_s, inner});
        ip(inside + QStringList{u"link"_s, u"set"_s, inner, u"up"_s});
        ip(inside + QStringList{u"link"_s, u"set"_s, u"lo"_s, u"up"_s});
    }

    static QString freeSubnet()
    {
        QString addresses;
        run(u"ip"_s, {u"-o"_s, u"-4"_s, u"addr"_s, u"show"_s}, &addresses);
        for (int tried = 0; tried < 250; ++tried) {
            const QString subnet = u"10.213.%1"_s.arg(1 + (::getpid() + tried) % 250);
            if (!addresses.contains(u' ' + subnet + u'.'))
                return subnet;
        }
        return {};
    }

    QString m_prefix;
    QString m_subnet;
    int m_delayMs;
    QStringList m_namespaces;
    QTemporaryDir m_wires;
    QStringList m_delayLinks;
    QList<qint64> m_hubs;
    // The wires' process groups.
    QList<qint64> m_wireGroups;
};

QString namespacesUnavailable()
{
    if (::geteuid() != 0)
        return u"needs root to make network namespaces"_s;
    QString output;
    if (run(u"ip"_s, {u"netns"_s, u"list"_s}, &output) != 0)
        return u"ip netns is not available: "_s + output;
    return {};
}

struct Clerk {
    std::unique_ptr<QProcess> process;
    int rows = 0;
    double seconds = 0;
    // The requests it made, when its gRPC traced them.
    qint64 calls = 0;
};

// What a clerk's gRPC traced: one line per call it made, login and logout
// included.
qint64 callsTraced(const QString& trace)
{
    return trace.count(u"grpc_channel_create_registered_call("_s);
}

class ManyClerksOnPostgreSQL : public ::testing::Test {
protected:
    void SetUp() override
    {
        MORVAT_REQUIRE_POSTGRESQL();
        if (const QString reason = namespacesUnavailable(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        m_clerks = std::min(sizeFrom("MORVAT_CLERKS", 8), kMaxClerks) & ~1;
        m_rowsPerPair = sizeFrom("MORVAT_CLERK_ROWS", 6);
        m_delayMs = sizeFrom("MORVAT_CLERK_DELAY_MS", 0);
        m_countCalls = qEnvironmentVariable("MORVAT_CLERK_COUNT_CALLS") == u"1"_s;
        ASSERT_GE(m_clerks, 2);
        m_database =
            std::make_unique<TestDatabase>(Backend::PostgreSql, TestDatabase::Contents::Empty);
        ASSERT_TRUE(m_database->valid());
        // The last employee schedules his deferral, the others their period.
        const int employees = m_clerks / 2 * m_rowsPerPair;
        m_firstDeferral = morvat::testing::kFirstEmployee + employees - 1;
        morvat::testing::WriteCompany(FreshConnection(*m_database).db(), employees,
                                      m_firstDeferral);
    }

    // morvat-pvaca over the rows of employees `first`..`last` on `database`,
    // through `servers` (else in process), in namespace `machine` if given.
    std::unique_ptr<QProcess> startBatch(const TestDatabase& database, int first, int last,
                                         const QString& servers, const QString& machine,
                                         const QString& authority)
    {
        const morvat::testing::Clerk clerk = morvat::testing::clerkOf(database);
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(u"MORVAT_PASSWORD"_s, clerk.password);
        variables.insert(u"MORVAT_SERVER_CA"_s, authority);
        variables.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        variables.remove(u"MORVAT_SERVER"_s);
        if (m_countCalls && !servers.isEmpty()) {
            variables.insert(u"GRPC_TRACE"_s, u"api"_s);
            variables.insert(u"GRPC_VERBOSITY"_s, u"debug"_s);
        }
        QStringList arguments{u"--db"_s,      database.alias(),
                              u"--user"_s,    clerk.user,
                              u"--company"_s, QString::number(morvat::testing::kTwentyRowsCompany),
                              u"--where"_s,   u"cod_empl between %1 and %2"_s.arg(first).arg(last),
                              u"--process"_s, rowsFile(first, last),
                              u"--start"_s,   u"2019-03-15"_s};
        if (!servers.isEmpty())
            arguments << u"--server"_s << servers;
        arguments << u"--report"_s << reportOf(first, last, machine);
        auto batch = std::make_unique<QProcess>();
        batch->setProcessEnvironment(variables);
        batch->setWorkingDirectory(m_dir.path());
        if (machine.isEmpty())
            batch->start(QStringLiteral(MORVAT_PVACA), arguments);
        else
            batch->start(u"ip"_s,
                         QStringList{u"netns"_s, u"exec"_s, machine, QStringLiteral(MORVAT_PVACA)} +
                             arguments);
        return batch;
    }

    // The errors of the clerk on `machine` over `first`..`last`.
    QString reportOf(int first, int last, const QString& machine) const
    {
        return m_dir.filePath(u"report-%1-%2-%3.txt"_s.arg(first).arg(last).arg(machine));
    }

    // The rows of employees `first`..`last` to mark: each employee's
    // period, or his deferral (the loaded projected periods stay unmarked).
    QString rowsFile(int first, int last) const
    {
        const QString path = m_dir.filePath(u"rows-%1-%2.csv"_s.arg(first).arg(last));
        QFile rows(path);
        EXPECT_TRUE(rows.open(QIODevice::WriteOnly)) << path.toStdString();
        rows.write("COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA\n");
        for (int employee = first; employee <= last; ++employee)
            rows.write(u"%1,C-%1,1,%2\n"_s.arg(employee)
                           .arg(employee >= m_firstDeferral ? 1 : 0)
                           .toUtf8());
        return path;
    }

    int timeoutMs() const
    {
        return std::max(kRunTimeoutMs, m_clerks / 2 * m_rowsPerPair * kRunTimeoutPerRowMs);
    }

    int firstOfPair(int pair) const
    {
        return morvat::testing::kFirstEmployee + pair * m_rowsPerPair;
    }

    // What the whole run stores, in process, on a copy.
    StoredVacations completeRun()
    {
        const auto copy = m_database->copy();
        const auto batch =
            startBatch(*copy, firstOfPair(0), firstOfPair(m_clerks / 2) - 1, {}, {}, {});
        EXPECT_TRUE(batch->waitForFinished(timeoutMs()));
        EXPECT_EQ(batch->exitCode(), 0)
            << batch->readAllStandardError().toStdString()
            << readAll(reportOf(firstOfPair(0), firstOfPair(m_clerks / 2) - 1, {})).toStdString();
        return morvat::testing::ReadStoredVacations(FreshConnection(*copy).db());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_database;
    int m_clerks = 0;
    int m_rowsPerPair = 0;
    int m_firstDeferral = 0;
    int m_delayMs = 0;
    bool m_countCalls = false;
};

// Each clerk's time is taken when it ends, whichever ends first.
void waitForAll(std::vector<Clerk>& clerks, const QElapsedTimer& clock, int timeoutMs)
{
    for (int running = static_cast<int>(clerks.size()); running > 0;) {
        running = 0;
        for (Clerk& clerk : clerks) {
            if (clerk.seconds > 0)
                continue;
            if (clerk.process->waitForFinished(1) || clerk.process->state() == QProcess::NotRunning)
                clerk.seconds = clock.elapsed() / 1000.0;
            else
                ++running;
        }
        if (running > 0 && clock.elapsed() > timeoutMs) {
            ADD_FAILURE() << running << " clerks still run after " << timeoutMs << " ms";
            for (Clerk& clerk : clerks)
                clerk.process->kill();
            for (Clerk& clerk : clerks)
                clerk.process->waitForFinished();
            return;
        }
    }
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(share * values.size())) - 1;
    return values[std::min(at, values.size() - 1)];
}

TEST_F(ManyClerksOnPostgreSQL, RacingClerksStoreEveryVacationOnceThroughTwoServers)
{
    const StoredVacations complete = completeRun();
    ASSERT_EQ(complete.scheduled.size(), m_clerks / 2 * m_rowsPerPair);

    TestNetwork network(m_clerks, m_delayMs);
    ASSERT_TRUE(network.valid()) << "no free 10.213.x.0/24 subnet";
    ASSERT_FALSE(::testing::Test::HasFailure());
    const morvat::testing::TestCertificates certificates(m_dir.path(), {network.hostAddress()});
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (int n = 0; n < 2; ++n) {
        const QString dir = m_dir.filePath(u"server-%1"_s.arg(n));
        QDir().mkpath(dir);
        servers.push_back(std::make_unique<ServerProcess>(
            dir, *m_database, certificates,
            morvat::testing::ServerLimits{.maxSessions = m_clerks + 2}, network.hostAddress()));
        ASSERT_TRUE(servers.back()->running());
    }

    // The clerks' machines reach the servers and not the database.
    const QUrl database(morvat::testing::postgreSqlUri());
    ASSERT_GT(database.port(), 0) << "MORVAT_PG_URI names no TCP port";
    const int serverPort = QUrl(u"tcp://"_s + servers[0]->address()).port();
    EXPECT_TRUE(network.connects(0, network.hostAddress(), serverPort));
    EXPECT_FALSE(network.connects(0, u"127.0.0.1"_s, database.port()));
    EXPECT_FALSE(network.connects(0, network.hostAddress(), database.port()));

    const QString both[] = {servers[0]->address() + u',' + servers[1]->address(),
                            servers[1]->address() + u',' + servers[0]->address()};
    std::vector<Clerk> clerks(static_cast<std::size_t>(m_clerks));
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < m_clerks; ++n) {
        const int pair = n / 2;
        clerks[n].rows = m_rowsPerPair;
        clerks[n].process = startBatch(*m_database, firstOfPair(pair), firstOfPair(pair + 1) - 1,
                                       both[n % 2], network.machine(n), certificates.authority);
    }
    const auto roundTrips = m_delayMs > 0
                                ? network.startRoundTrips(0, network.hostAddress(), serverPort, 100)
                                : nullptr;
    waitForAll(clerks, clock, timeoutMs());
    const double seconds = clock.elapsed() / 1000.0;

    for (Clerk& clerk : clerks) {
        const QString err = QString::fromUtf8(clerk.process->readAllStandardError());
        clerk.calls = callsTraced(err);
        // The clerk who comes second to a vacation is told so and ends with 1.
        EXPECT_EQ(clerk.process->exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_TRUE(clerk.process->exitCode() == 0 || clerk.process->exitCode() == 1)
            << err.toStdString();
    }
    const FreshConnection reader(*m_database);
    // Reading fails the test for an employee with two vacations.
    const StoredVacations now = morvat::testing::ReadStoredVacations(reader.db());
    EXPECT_EQ(now.scheduled, complete.scheduled);
    EXPECT_EQ(now.taken, complete.taken);
    QSqlQuery overlaps(reader.db());
    ASSERT_TRUE(overlaps.exec(u"SELECT COUNT(*) FROM NM_PROVA a JOIN NM_PROVA b "
                              u"ON a.COD_EMPR = b.COD_EMPR AND a.COD_EMPL = b.COD_EMPL "
                              u"AND (a.SEC_EMPL, a.SEC_APLA) < (b.SEC_EMPL, b.SEC_APLA) "
                              u"AND a.FEC_DESD <= b.FEC_HAST "
                              u"AND a.FEC_HAST >= b.FEC_DESD"_s) &&
                overlaps.next());
    EXPECT_EQ(overlaps.value(0).toInt(), 0);
    for (const auto& server : servers)
        EXPECT_TRUE(server->log().contains(u"abierta desde"_s)) << server->log().toStdString();

    std::vector<double> rowMs;
    qint64 calls = 0;
    qint64 mostCalls = 0;
    for (const Clerk& clerk : clerks) {
        rowMs.push_back(clerk.seconds * 1000.0 / clerk.rows);
        calls += clerk.calls;
        mostCalls = std::max(mostCalls, clerk.calls);
    }
    std::printf(
        "clerks=%d rows=%lld seconds=%.2f rows_per_s=%.1f row_ms_p50=%.1f "
        "row_ms_p99=%.1f",
        m_clerks, static_cast<long long>(now.scheduled.size()), seconds,
        now.scheduled.size() / seconds, percentile(rowMs, 0.5), percentile(rowMs, 0.99));
    if (m_countCalls)
        std::printf(" calls=%lld calls_max=%lld calls_per_row=%.1f", static_cast<long long>(calls),
                    static_cast<long long>(mostCalls),
                    static_cast<double>(calls) / (m_clerks * m_rowsPerPair));
    if (m_delayMs > 0)
        std::printf(" link_rtt_ms=%.2f", TestNetwork::medianMs(*roundTrips));
    std::printf("\n");
}

}  // namespace
