// The module's long jobs through morvat-server against the same jobs in
// process, in the same run, each as a clerk runs them: morvat-pvaca, its
// own process, with the server's address or without it.
//  - On the SQLite demo data of 10,000 contracts (one company), the server
//    on 127.0.0.1 with TLS: the candidate loading of every active contract
//    (--list), and the processing run of 10,000 marked rows (the rows of the
//    first employees in the groups with calendars, loaded first), each at
//    most 1.5 times the same job in process (floor<=1.5). Both runs must
//    store the same number of vacations (counter stored: one per employee,
//    the others overlap it).
//  - When MORVAT_PG_URI names a PostgreSQL server: 16 clerks at once, 1,000
//    marked rows each (employees of their own), through two server
//    instances over one database, against one clerk's 1,000 rows alone
//    through the same instances. The floor is one clerk's time, so floor<=4
//    holds the total throughput to at least four times one clerk's.
// Where the time goes: the counters server_cpu_s (the server processes),
// clerk_cpu_s (the morvat-pvaca processes) and, on PostgreSQL, db_cpu_s (the
// database cluster's processes, when it runs on this machine), each per run.
// Every run starts from the seeded data: a fresh copy of the SQLite file or a
// database made from the seeded one as a template, with servers of its own
// started outside the measured time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <sys/resource.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "BenchMain.h"
#include "direct/ConnectionSpec.h"
#include "support/SeedRunner.h"
#include "support/ServerRunner.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::ServedDatabase;
using morvat::testing::ServerCertificates;
using morvat::testing::ServerLimits;
using morvat::testing::ServerRunner;

constexpr int kCompany = 1;
constexpr int kContracts = 10000;
constexpr int kRunRows = 10000;
constexpr int kClerks = 16;
constexpr int kRowsPerClerk = 1000;
constexpr int kBatchTimeoutMs = 3600000;
constexpr int kTemplateTries = 100;
const QString kStart = u"2027-01-11"_s;
const QString kSqliteClerk = u"bench"_s;
const QString kSqlitePassword = u"contraseña del banco de pruebas"_s;

[[noreturn]] void fail(const QString& what)
{
    std::cerr << "network_work_bench: " << what.toStdString() << '\n';
    std::abort();
}

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const ServerCertificates& certificates()
{
    static const ServerCertificates made(workDir().path());
    if (!made.error().isEmpty())
        fail(made.error());
    return made;
}

// ---- the processes and what they cost ----------------------------------------

// The CPU time of a process so far (all its threads), with that of the
// children it has waited for when `withChildren`; 0 when it is not readable.
double cpuSeconds(qint64 pid, bool withChildren = false)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's name, which may hold spaces: state is
    // the first, utime the 12th, cutime the 14th.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return 0;
    double ticks = fields[11].toDouble() + fields[12].toDouble();
    if (withChildren)
        ticks += fields[13].toDouble() + fields[14].toDouble();
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// What the children this process has waited for have cost so far.
double waitedChildrenCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

qint64 parentOf(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("PPid:"))
            return line.mid(5).trimmed().toLongLong();
    }
    return 0;
}

// A database cluster's CPU time so far: its main process, the backends it
// has waited for, and those still running.
double clusterCpuSeconds(qint64 postmaster)
{
    if (postmaster <= 0)
        return 0;
    double seconds = cpuSeconds(postmaster, true);
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && parentOf(pid) == postmaster)
            seconds += cpuSeconds(pid);
    }
    return seconds;
}

// Morvat-server instances over one database, each in a folder of its own,
// with a session for every clerk and the default worker threads (a call that
// finds them busy waits on its session).
class Servers {
public:
    Servers(const ServedDatabase& database, int count, int clerks)
    {
        const ServerLimits limits{.maxSessions = clerks + 2};
        for (int n = 0; n < count; ++n) {
            const QString dir = m_dir.filePath(u"server-%1"_s.arg(n));
            QDir().mkpath(dir);
            m_servers.push_back(
                std::make_unique<ServerRunner>(dir, database, certificates(), limits));
            if (m_servers.back()->address().isEmpty())
                fail(u"morvat-server did not start: "_s + m_servers.back()->log());
        }
    }

    // The addresses, in turn from the `first`: a clerk uses the first that
    // answers.
    QString addresses(int first = 0) const
    {
        QStringList all;
        for (std::size_t n = 0; n < m_servers.size(); ++n)
            all << m_servers[(first + n) % m_servers.size()]->address();
        return all.join(u',');
    }

    // What the instances logged, for a failure's message.
    QString log() const
    {
        QString all;
        for (const auto& server : m_servers)
            all += server->log();
        return all;
    }

    double cpuSeconds() const
    {
        double seconds = 0;
        for (const auto& server : m_servers)
            seconds += ::cpuSeconds(server->processId());
        return seconds;
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<ServerRunner>> m_servers;
};

// Who a clerk is and the database the session names.
struct Login {
    QString alias;
    QString user;
    QString password;
};

// A clerk's morvat-pvaca doing `job`, through `servers` (else in process),
// started and not waited for.
std::unique_ptr<QProcess> startClerk(const Login& login, const QString& servers,
                                     const QStringList& job)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(u"MORVAT_PASSWORD"_s, login.password);
    variables.insert(u"MORVAT_SERVER_CA"_s, certificates().authority);
    variables.remove(u"MORVAT_SERVER"_s);
    QStringList arguments{u"--db"_s,  login.alias,    u"--user"_s,
                          login.user, u"--company"_s, QString::number(kCompany)};
    if (!servers.isEmpty())
        arguments << u"--server"_s << servers;
    auto clerk = std::make_unique<QProcess>();
    clerk->setProcessEnvironment(variables);
    clerk->setStandardOutputFile(QProcess::nullDevice());
    clerk->start(QStringLiteral(MORVAT_PVACA), arguments + job);
    return clerk;
}

// Waits for a clerk: why it failed, or nothing. A run whose error log has
// entries (a vacation another clerk stored first) ends with 1 and is no
// failure.
std::optional<QString> finish(QProcess& clerk)
{
    if (!clerk.waitForFinished(kBatchTimeoutMs) || clerk.exitStatus() != QProcess::NormalExit ||
        clerk.exitCode() > 1)
        return u"morvat-pvaca failed: "_s + QString::fromUtf8(clerk.readAllStandardError());
    return std::nullopt;
}

// Groups whose contracts have a vacation calendar: the run refuses the
// others' rows.
const QString kGroupsWithCalendars = u"cod_gpro between 1 and 3"_s;

// The rows of a clerk of their own: whole employees from a range of their
// own, exactly `rows` of their loaded rows marked in a --process file.
struct Share {
    QString firstEmployee;
    QString lastEmployee;
    QString rowsFile;

    QStringList job() const
    {
        return {u"--where"_s,   kGroupsWithCalendars,
                u"--where"_s,   u"cod_empl between %1 and %2"_s.arg(firstEmployee, lastEmployee),
                u"--process"_s, rowsFile,
                u"--start"_s,   kStart};
    }
};

// Splits a --list of the loaded rows into `count` shares of `rows` rows each,
// by employee.
std::vector<Share> sharesOf(const QString& list, int count, int rows)
{
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"no list written: "_s + list);
    const QByteArray header = file.readLine();
    // COD_EMPL comes before the first field that may be quoted.
    constexpr int kEmployeeColumn = 5;
    std::map<qint64, QList<QByteArray>> byEmployee;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        byEmployee[line.split(',').value(kEmployeeColumn).toLongLong()] << line;
    }
    std::vector<Share> shares;
    auto employee = byEmployee.begin();
    for (int n = 0; n < count; ++n) {
        const QString path = workDir().filePath(u"rows-%1-%2.csv"_s.arg(n).arg(rows));
        QFile marked(path);
        if (!marked.open(QIODevice::WriteOnly))
            fail(u"cannot write "_s + path);
        marked.write(header);
        Share share{{}, {}, path};
        for (int taken = 0; taken < rows; ++employee) {
            if (employee == byEmployee.end())
                fail(u"the list has fewer than %1 rows"_s.arg(count * rows));
            if (share.firstEmployee.isEmpty())
                share.firstEmployee = QString::number(employee->first);
            for (const QByteArray& line : employee->second) {
                if (taken++ < rows)
                    marked.write(line);
            }
            share.lastEmployee = QString::number(employee->first);
        }
        shares.push_back(share);
    }
    return shares;
}

// The vacations stored in a database.
qint64 scheduledRows(const Login& login)
{
    const QString name = u"bench-count"_s;
    qint64 rows = -1;
    {
        QSqlDatabase db =
            direct::ConnectionSpec::parse(login.alias, {}, login.user, login.password).open(name);
        QSqlQuery query(db);
        if (!query.exec(u"SELECT COUNT(*) FROM NM_PROVA"_s) || !query.next())
            fail(query.lastError().text());
        rows = query.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

void countCpu(benchmark::State& state, double clerks, double servers)
{
    const auto perRun = [&state](double seconds) {
        return seconds / static_cast<double>(state.iterations());
    };
    state.counters["clerk_cpu_s"] = perRun(clerks);
    state.counters["server_cpu_s"] = perRun(servers);
}

// ---- SQLite, one clerk --------------------------------------------------------

QString seededFile()
{
    static const QString file = [] {
        const QString path = workDir().filePath(u"seed-%1.sqlite"_s.arg(kContracts));
        QString output;
        if (morvat::testing::runSeed({u"--db"_s, path, u"--companies"_s, u"1"_s, u"--contracts"_s,
                                      QString::number(kContracts)},
                                     {}, &output) != 0)
            fail(u"morvat-seed: "_s + output);
        return path;
    }();
    return file;
}

QString freshCopy(const QString& name)
{
    const QString copy = workDir().filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(seededFile(), copy))
        fail(u"cannot copy the seeded file to "_s + copy);
    return copy;
}

Login sqliteLogin(const QString& file)
{
    return {file, kSqliteClerk, kSqlitePassword};
}

std::unique_ptr<Servers> sqliteServer(const QString& file)
{
    return std::make_unique<Servers>(
        ServedDatabase{.alias = file, .clerkUser = kSqliteClerk, .clerkPassword = kSqlitePassword},
        1, 1);
}

qint64 listedRows(const QString& list)
{
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"no list written: "_s + list);
    return file.readAll().count('\n') - 1;
}

void loadContracts(benchmark::State& state, bool network)
{
    const QString file = seededFile();
    const std::unique_ptr<Servers> server = network ? sqliteServer(file) : nullptr;
    const QString list = workDir().filePath(u"list.csv"_s);
    const double servers = server ? server->cpuSeconds() : 0;
    const double clerks = waitedChildrenCpuSeconds();
    for (auto _ : state) {
        const auto clerk = startClerk(sqliteLogin(file), server ? server->addresses() : QString(),
                                      {u"--list"_s, list});
        if (const auto failure = finish(*clerk)) {
            state.SkipWithError(
                (*failure + (server ? server->log() : QString())).toStdString().c_str());
            return;
        }
    }
    countCpu(state, waitedChildrenCpuSeconds() - clerks,
             server ? server->cpuSeconds() - servers : 0);
    state.counters["rows"] = static_cast<double>(listedRows(list));
}

void BM_NetworkLoad(benchmark::State& state)
{
    loadContracts(state, true);
    state.SetLabel("floor<=1.5");
}
BENCHMARK(BM_NetworkLoad)->Arg(kContracts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NetworkLoad_Floor(benchmark::State& state)
{
    loadContracts(state, false);
}
BENCHMARK(BM_NetworkLoad_Floor)->Arg(kContracts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The vacations each side stored, for the other to compare.
std::map<bool, qint64> g_stored;

// The run's share: kRunRows rows of the first employees.
const Share& runShare()
{
    static const Share share = [] {
        const QString list = workDir().filePath(u"groups.csv"_s);
        const auto clerk = startClerk(sqliteLogin(seededFile()), {},
                                      {u"--where"_s, kGroupsWithCalendars, u"--list"_s, list});
        if (const auto failure = finish(*clerk))
            fail(*failure);
        return sharesOf(list, 1, kRunRows).front();
    }();
    return share;
}

void processRows(benchmark::State& state, bool network)
{
    const QString name = network ? u"network-run.sqlite"_s : u"run.sqlite"_s;
    const QString file = workDir().filePath(name);
    const QStringList job = runShare().job();
    double clerks = 0;
    double servers = 0;
    std::unique_ptr<Servers> server;
    for (auto _ : state) {
        state.PauseTiming();
        server.reset();
        freshCopy(name);
        server = network ? sqliteServer(file) : nullptr;
        const double serversBefore = server ? server->cpuSeconds() : 0;
        const double clerksBefore = waitedChildrenCpuSeconds();
        state.ResumeTiming();
        const auto clerk =
            startClerk(sqliteLogin(file), server ? server->addresses() : QString(), job);
        const auto failure = finish(*clerk);
        state.PauseTiming();
        clerks += waitedChildrenCpuSeconds() - clerksBefore;
        servers += server ? server->cpuSeconds() - serversBefore : 0;
        state.ResumeTiming();
        if (failure) {
            state.SkipWithError(
                (*failure + (server ? server->log() : QString())).toStdString().c_str());
            return;
        }
    }
    server.reset();
    countCpu(state, clerks, servers);
    const qint64 stored = scheduledRows(sqliteLogin(file));
    g_stored[network] = stored;
    state.counters["stored"] = static_cast<double>(stored);
    const auto other = g_stored.find(!network);
    if (stored == 0 || (other != g_stored.end() && other->second != stored))
        state.SkipWithError(
            QString(u"%1 vacations stored, %2 by the other side"_s)
                .arg(stored)
                .arg(other != g_stored.end() ? QString::number(other->second) : u"?"_s)
                .toStdString()
                .c_str());
}

void BM_NetworkRun(benchmark::State& state)
{
    processRows(state, true);
    state.SetLabel("floor<=1.5");
}
BENCHMARK(BM_NetworkRun)
    ->Arg(kContracts)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_NetworkRun_Floor(benchmark::State& state)
{
    processRows(state, false);
}
BENCHMARK(BM_NetworkRun_Floor)
    ->Arg(kContracts)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- PostgreSQL, many clerks ------------------------------------------------------

const QUrl& pgServer()
{
    static const QUrl url(qEnvironmentVariable("MORVAT_PG_URI"));
    return url;
}

// The server's login, to `database`.
Login pgLogin(const QString& database)
{
    QUrl url = pgServer();
    url.setPath(u'/' + database);
    url.setPassword({});
    return {url.toString(), pgServer().userName(), pgServer().password()};
}

// Runs `statement` on the server's own database; its error, or nothing.
std::optional<QString> onPgServer(const QString& statement)
{
    const Login admin = pgLogin(pgServer().path().mid(1));
    const QString name = u"bench-admin"_s;
    std::optional<QString> error;
    {
        QSqlDatabase db =
            direct::ConnectionSpec::parse(admin.alias, {}, admin.user, admin.password).open(name);
        QSqlQuery query(db);
        if (!query.exec(statement))
            error = query.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// The cluster's main process, when the server runs on this machine (else 0).
qint64 pgPostmaster()
{
    const Login admin = pgLogin(pgServer().path().mid(1));
    const QString name = u"bench-postmaster"_s;
    qint64 postmaster = 0;
    {
        QSqlDatabase db =
            direct::ConnectionSpec::parse(admin.alias, {}, admin.user, admin.password).open(name);
        QSqlQuery query(db);
        if (query.exec(u"SELECT pg_backend_pid()"_s) && query.next())
            postmaster = parentOf(query.value(0).toLongLong());
    }
    QSqlDatabase::removeDatabase(name);
    return postmaster;
}

QString uniqueDatabase(const QString& prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

// A database of the benchmark's own, dropped at the end: empty, or a copy of
// `seeded`.
class PgDatabase {
public:
    explicit PgDatabase(const QString& prefix, const QString& seeded = {})
        : m_name(uniqueDatabase(prefix))
    {
        QString statement = u"CREATE DATABASE "_s + m_name;
        if (!seeded.isEmpty())
            statement += u" TEMPLATE "_s + seeded;
        // A clerk's backend on the template may still be ending.
        for (int tried = 1;; ++tried) {
            const std::optional<QString> error = onPgServer(statement);
            if (!error)
                return;
            if (tried == kTemplateTries)
                fail(*error);
            QThread::msleep(100);
        }
    }
    ~PgDatabase() { onPgServer(u"DROP DATABASE IF EXISTS "_s + m_name + u" WITH (FORCE)"_s); }
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    const QString& name() const { return m_name; }
    Login login() const { return pgLogin(m_name); }
    ServedDatabase served() const
    {
        return {.postgreSql = true, .alias = login().alias, .databasePassword = login().password};
    }

private:
    QString m_name;
};

// The seeded database, made on first use; dropped by main() while the
// application still exists.
std::unique_ptr<PgDatabase> g_pgSeeded;

const PgDatabase& pgSeeded()
{
    if (!g_pgSeeded) {
        auto made = std::make_unique<PgDatabase>(u"bench_clerks_seed_"_s);
        QString output;
        if (morvat::testing::runSeed({u"--db"_s, made->login().alias, u"--companies"_s, u"1"_s,
                                      u"--contracts"_s, QString::number(kContracts)},
                                     {u"PGPASSWORD="_s + made->login().password}, &output) != 0)
            fail(u"morvat-seed: "_s + output);
        g_pgSeeded = std::move(made);
    }
    return *g_pgSeeded;
}

const std::vector<Share>& clerkShares()
{
    static const std::vector<Share> shares = [] {
        const QString list = workDir().filePath(u"clerks.csv"_s);
        const auto clerk = startClerk(pgSeeded().login(), {},
                                      {u"--where"_s, kGroupsWithCalendars, u"--list"_s, list});
        if (const auto failure = finish(*clerk))
            fail(*failure);
        return sharesOf(list, kClerks, kRowsPerClerk);
    }();
    return shares;
}

// `clerks` clerks at once, each with a share of its own, through two
// instances, every other clerk trying the second one first.
void clerksAtOnce(benchmark::State& state, int clerks)
{
    const std::vector<Share>& shares = clerkShares();
    const qint64 postmaster = pgPostmaster();
    std::unique_ptr<Servers> servers;
    std::unique_ptr<PgDatabase> database;
    double clerkCpu = 0;
    double serverCpu = 0;
    double databaseCpu = 0;
    qint64 stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        servers.reset();
        database = std::make_unique<PgDatabase>(u"bench_clerks_"_s, pgSeeded().name());
        servers = std::make_unique<Servers>(database->served(), 2, clerks);
        const double clerksBefore = waitedChildrenCpuSeconds();
        const double serversBefore = servers->cpuSeconds();
        const double databaseBefore = clusterCpuSeconds(postmaster);
        state.ResumeTiming();
        std::vector<std::unique_ptr<QProcess>> running;
        for (int n = 0; n < clerks; ++n)
            running.push_back(
                startClerk(database->login(), servers->addresses(n % 2), shares[n].job()));
        std::optional<QString> failure;
        for (const auto& clerk : running) {
            if (auto ended = finish(*clerk); ended && !failure)
                failure = ended;
        }
        state.PauseTiming();
        clerkCpu += waitedChildrenCpuSeconds() - clerksBefore;
        serverCpu += servers->cpuSeconds() - serversBefore;
        databaseCpu += clusterCpuSeconds(postmaster) - databaseBefore;
        stored = scheduledRows(database->login());
        state.ResumeTiming();
        if (failure) {
            state.SkipWithError((*failure + servers->log()).toStdString().c_str());
            return;
        }
    }
    servers.reset();
    database.reset();
    countCpu(state, clerkCpu, serverCpu);
    state.counters["db_cpu_s"] = databaseCpu / static_cast<double>(state.iterations());
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(clerks * kRowsPerClerk), benchmark::Counter::kIsIterationInvariantRate);
}

void registerClerks()
{
    if (pgServer().isEmpty()) {
        std::cerr << "network_work_bench: MORVAT_PG_URI is not set: the many clerks' "
                     "benchmark on PostgreSQL is skipped\n";
        return;
    }
    benchmark::RegisterBenchmark("BM_SixteenClerks",
                                 [](benchmark::State& state) {
                                     clerksAtOnce(state, kClerks);
                                     state.SetLabel("floor<=4");
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_SixteenClerks_Floor",
                                 [](benchmark::State& state) { clerksAtOnce(state, 1); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv)
{
    registerClerks();
    return RunBenchmarks<QCoreApplication>(argc, argv, [] { g_pgSeeded.reset(); });
}
