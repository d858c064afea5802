// morvat-server as a process of its own on 127.0.0.1 with TLS, on each
// engine: the batch command through it stores what it stores in process; the
// server refuses what it must with a clear message and goes on; killed in the
// middle of a run it leaves every vacation whole or absent, and a second
// instance stores the rest; stopped by SIGTERM it finishes what is in flight.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <net/health.grpc.pb.h>
#include <net/morvat.grpc.pb.h>

#include <csignal>
#include <functional>
#include <random>
#include <thread>

#include "direct/ConnectionSpec.h"
#include "reliability/OwnCluster.h"
#include "reliability/TwentyRows.h"
#include "remote/AppServer.h"
#include "remote/network/NetworkAppServer.h"
#include "rtl/Exception.h"
#include "support/Failure.h"
#include "support/PgEnvironment.h"
#include "support/ScopedVariable.h"
#include "support/ServerProcess.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::Backend;
using morvat::testing::FreshConnection;
using morvat::testing::ServerProcess;
using morvat::testing::StoredVacations;
using morvat::testing::TestDatabase;

constexpr int kRows = morvat::testing::kEmployees;
constexpr int kRunTimeoutMs = 60000;

const QString kLost = u"Se perdió la conexión con el servidor"_s;

// How one run of the batch command ended. The status stays -1 when the process crashed or was
// killed, because finish() fills it only after a normal exit; both streams are kept to be searched
// for messages and to explain a failed check.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// A file that cannot be opened reads as empty text, so the caller notices it by the content it
// expected and did not find.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The vacations stored so far, or -1 when they cannot be counted.
int storedCount(const FreshConnection& connection)
{
    QSqlQuery query(connection.db());
    // The -1 of a failed count lies below any threshold, so the callbacks that poll during a run
    // take it as "not yet", while a check for exactly 0 rows fails on it.
    return query.exec(u"SELECT COUNT(*) FROM NM_PROVA"_s) && query.next() ? query.value(0).toInt()
                                                                          : -1;
}

// Gives each test a fresh database with the twenty rows written and no run made on it,
// certificates, and a rows file. Tests start servers on it with startServer, then reach them
// either through the batch command as a separate process (startBatch, finish, runBatch) or through
// a client inside the test (client). What was stored is read over separate connections, not
// through the server under test.
class NetworkServerTest : public ::testing::TestWithParam<Backend> {
protected:
    // The PostgreSQL requirement is checked before any database is made. The order after that
    // matters too: the certificates go into the temporary directory, and the baseline in m_before
    // can be read only once the twenty rows are written.
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSql)
            MORVAT_REQUIRE_POSTGRESQL();
        ASSERT_TRUE(m_dir.isValid());
        m_certificates = std::make_unique<morvat::testing::TestCertificates>(m_dir.path());
        m_database = std::make_unique<TestDatabase>(GetParam(), TestDatabase::Contents::Empty);
        ASSERT_TRUE(m_database->valid());
        {
            // The block ends the writing connection before a test copies the database or starts a
            // server on it.
            const auto writer = open(*m_database);
            morvat::testing::WriteTwentyRows(writer->db());
            m_before = morvat::testing::ReadStoredVacations(writer->db());
        }
        writeRows(u"rows.csv"_s, 0, kRows);
    }

    // The rows file `name` marking the employees [first, end) of the twenty.
    void writeRows(const QString& name, int first, int end)
    {
        QFile rows(m_dir.filePath(name));
        ASSERT_TRUE(rows.open(QIODevice::WriteOnly));
        rows.write("COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA\n");
        for (int e = morvat::testing::kFirstEmployee + first;
             e < morvat::testing::kFirstEmployee + end; ++e)
            rows.write(u"%1,C-%1,1,%2\n"_s.arg(e)
                           .arg(e >= morvat::testing::kFirstDeferral ? 1 : 0)
                           .toUtf8());
    }

    // A connection of the test's own to `database`, removed with it.
    static std::unique_ptr<FreshConnection> open(const TestDatabase& database)
    {
        return std::make_unique<FreshConnection>(database);
    }

    StoredVacations stored(const TestDatabase& database) const
    {
        // The temporary connection lives until the end of the full expression, so the read is
        // complete before it is closed. Each call therefore sees the database through a new
        // connection, which also works after the database has been stopped and started again.
        return morvat::testing::ReadStoredVacations(open(database)->db());
    }

    // Each server gets a numbered directory, server-1, server-2 and so on, so two of them in one
    // test do not overwrite each other's settings and files. They share the test's certificates,
    // so a client that trusts one trusts the other.
    std::unique_ptr<ServerProcess> startServer(const TestDatabase& database,
                                               const morvat::testing::ServerLimits& limits = {},
                                               const QString& host = u"127.0.0.1"_s,
                                               const QStringList& plainText = {})
    {
        const QString dir = m_dir.filePath(u"server-%1"_s.arg(++m_servers));
        QDir().mkpath(dir);
        return std::make_unique<ServerProcess>(dir, database, *m_certificates, limits, host,
                                               plainText);
    }

    // The batch command over the rows of `rowsFile` on `database`, through
    // `servers` when given (else in process), with `environment` over the
    // clerk's and `options` after the others; started, not waited for.
    std::unique_ptr<QProcess> startBatch(const TestDatabase& database, const QString& servers,
                                         const QString& rowsFile,
                                         const QMap<QString, QString>& environment = {},
                                         const QStringList& options = {})
    {
        const morvat::testing::Clerk clerk = morvat::testing::clerkOf(database);
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(u"MORVAT_PASSWORD"_s, clerk.password);
        variables.insert(u"MORVAT_SERVER_CA"_s, m_certificates->authority);
        variables.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // An inherited MORVAT_SERVER is dropped so that it cannot name a server for a run meant to
        // be in process. The overrides come after the removal and after the defaults, so a test
        // can replace any of these variables, the authority included.
        variables.remove(u"MORVAT_SERVER"_s);
        for (auto it = environment.begin(); it != environment.end(); ++it)
            variables.insert(it.key(), it.value());
        QStringList arguments{u"--db"_s,      database.alias(),
                              u"--user"_s,    clerk.user,
                              u"--company"_s, QString::number(morvat::testing::kTwentyRowsCompany),
                              u"--process"_s, rowsFile,
                              u"--start"_s,   u"2019-03-15"_s};
        if (!servers.isEmpty())
            arguments << u"--server"_s << servers;
        arguments << options;
        auto batch = std::make_unique<QProcess>();
        batch->setProcessEnvironment(variables);
        // Relative names given to the command, such as the rows file and the report, resolve
        // inside the test's directory, where writeRows puts the rows and the test looks for the
        // report.
        batch->setWorkingDirectory(m_dir.path());
        batch->start(QStringLiteral(MORVAT_PVACA), arguments);
        return batch;
    }

    // What `batch` ends with, killed when it runs too long; `during` is
    // called while it runs until it answers true.
    static Outcome finish(QProcess& batch, const std::function<bool()>& during = {})
    {
        QElapsedTimer clock;
        clock.start();
        // While there is something to watch for, the wait is cut to 2 ms so that `during` sees the
        // run at close to the row it is looking for; afterwards 100 ms is enough.
        bool watching = static_cast<bool>(during);
        // waitForFinished also answers false when the process has already ended, so the state is
        // checked as well; without that the loop could go on after the end until the time limit.
        while (!batch.waitForFinished(watching ? 2 : 100) &&
               batch.state() != QProcess::NotRunning) {
            if (clock.elapsed() > kRunTimeoutMs) {
                // This failure does not leave the function, so the killed run is still collected
                // and returned with status -1, and the caller's own checks print its output. The
                // time spent inside `during` counts towards the limit.
                ADD_FAILURE() << "morvat-pvaca still running after " << kRunTimeoutMs << " ms";
                batch.kill();
                batch.waitForFinished();
                break;
            }
            if (watching)
                watching = !during();
        }
        Outcome outcome;
        if (batch.exitStatus() == QProcess::NormalExit)
            outcome.status = batch.exitCode();
        outcome.out = QString::fromUtf8(batch.readAllStandardOutput());
        outcome.err = QString::fromUtf8(batch.readAllStandardError());
        return outcome;
    }

    // The batch command over the marked rows (startBatch), waited for.
    Outcome runBatch(const TestDatabase& database, const QString& servers,
                     const QMap<QString, QString>& environment = {},
                     const std::function<bool()>& during = {})
    {
        // The process belongs to a temporary that lives until the whole expression ends, which is
        // after finish() has returned.
        return finish(*startBatch(database, servers, u"rows.csv"_s, environment), during);
    }

    // What the uninterrupted run stores, in process, on a copy.
    StoredVacations completeRun()
    {
        // The run is made on a copy so that the test's own database keeps its unprocessed rows. It
        // has to be called before the test runs anything on m_database, or the copy would start
        // with vacations already stored.
        const auto copy = m_database->copy();
        const Outcome whole = runBatch(*copy, {});
        EXPECT_EQ(whole.status, 0) << whole.err.toStdString();
        return stored(*copy);
    }

    remote::network::ClientSettings clientSettings(const ServerProcess& server) const
    {
        remote::network::ClientSettings settings;
        settings.addresses = {server.address()};
        // The client takes the text of the authority's certificate, whereas the batch command is
        // given the path of the file in MORVAT_SERVER_CA.
        settings.authorities = readAll(m_certificates->authority);
        return settings;
    }

    // An empty `password` means the clerk's own, so a test that passes none logs in normally.
    remote::SessionValues clerkSession(const QString& password = {}) const
    {
        const morvat::testing::Clerk clerk = morvat::testing::clerkOf(*m_database);
        remote::SessionValues session;
        session.user = clerk.user;
        session.password = password.isEmpty() ? clerk.password : password;
        session.company = QString::number(morvat::testing::kTwentyRowsCompany);
        return session;
    }

    remote::network::NetworkAppServer client(const ServerProcess& server,
                                             const QString& password = {})
    {
        return remote::network::NetworkAppServer(clientSettings(server), clerkSession(password));
    }

    // Declared first and so destroyed last: the certificates, the rows files and the servers'
    // directories are inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<morvat::testing::TestCertificates> m_certificates;
    std::unique_ptr<TestDatabase> m_database;
    StoredVacations m_before;
    int m_servers = 0;
};

TEST_P(NetworkServerTest, TheBatchThroughTheServerStoresWhatItStoresInProcess)
{
    const StoredVacations complete = completeRun();
    ASSERT_EQ(complete.scheduled.size(), kRows);
    const auto server = startServer(*m_database);
    ASSERT_TRUE(server->running());

    const Outcome run = runBatch(*m_database, server->address());

    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(u"Proceso Terminado Exitosamente."_s)) << run.out.toStdString();
    const StoredVacations now = stored(*m_database);
    EXPECT_EQ(now.scheduled, complete.scheduled);
    EXPECT_EQ(now.taken, complete.taken);
    const QString log = server->log();
    EXPECT_TRUE(log.contains(u"abierta desde"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"cerrada: la cerró el cliente"_s)) << log.toStdString();
    // Neither a login nor a whole run may leave the clerk's password in the server's log.
    EXPECT_FALSE(log.contains(morvat::testing::clerkOf(*m_database).password));
}

TEST_P(NetworkServerTest, AServerTheClerkDoesNotTrustGetsNoPasswordAndNothingIsStored)
{
    const auto server = startServer(*m_database);
    ASSERT_TRUE(server->running());

    // The override replaces the authority that startBatch sets with the one that did not sign the
    // server's certificate. The connection fails before any login, so the log shows no session
    // opened.
    const Outcome run = runBatch(*m_database, server->address(),
                                 {{u"MORVAT_SERVER_CA"_s, m_certificates->otherAuthority}});

    EXPECT_EQ(run.status, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"presentó un certificado que este equipo no reconoce"_s))
        << run.err.toStdString();
    EXPECT_FALSE(server->log().contains(u"abierta desde"_s));
    EXPECT_EQ(storedCount(*open(*m_database)), 0);
}

TEST_P(NetworkServerTest, AForgedTokenIsRefused)
{
    const auto server = startServer(*m_database);
    ASSERT_TRUE(server->running());
    // A real session beside it, whose token the forged one is not.
    auto clerk = client(*server);

    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = readAll(m_certificates->authority).toStdString();
    const auto stub = morvat::net::AppServer::NewStub(
        grpc::CreateChannel(server->address().toStdString(), grpc::SslCredentials(tls)));
    morvat::net::CallRequest request;
    // The token is 32 equal bytes, sent through a bare gRPC stub because the ordinary client sends
    // only the token it got at login. The status code and the text are both checked, and
    // afterwards the real session must still answer.
    request.set_token(std::string(32, '\x5a'));
    request.set_method("ObtenerSesion");
    grpc::ClientContext context;
    morvat::net::CallReply reply;
    const grpc::Status status = stub->Call(&context, request, &reply);

    EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_TRUE(QString::fromStdString(status.error_message())
                    .startsWith(u"El servidor de aplicaciones no reconoce la sesión"_s))
        << status.error_message();
    EXPECT_TRUE(clerk.call(u"BuscarFechaServidor"_s, {}).type() == rtl::VarType::Date);
}

TEST_P(NetworkServerTest, AMessageOverTheLimitIsRefusedAndTheSessionGoesOn)
{
    const auto server = startServer(*m_database, {.maxMessageBytes = 64 * 1024});
    ASSERT_TRUE(server->running());
    auto clerk = client(*server);

    // The argument has 100 * 1024 = 102400 characters against a limit of 64 * 1024 = 65536 bytes,
    // so the request exceeds it by the text alone.
    std::vector<rtl::Variant> args{rtl::Variant(QString(100 * 1024, u'x')), rtl::Variant(),
                                   rtl::Variant()};
    const QString refusal = morvat::testing::failureOf<rtl::EDatabaseError>(
        [&] { clerk.call(u"InsertarNmProva"_s, args); });

    EXPECT_TRUE(refusal.contains(u"supera el tamaño máximo de mensaje"_s)) << refusal.toStdString();
    // A refused message is an error of that one call: the client must not count the session as
    // lost, and the next call uses the same client without a new login.
    EXPECT_FALSE(clerk.lost());
    EXPECT_TRUE(clerk.call(u"BuscarFechaServidor"_s, {}).type() == rtl::VarType::Date);
    EXPECT_EQ(storedCount(*open(*m_database)), 0);
}

TEST_P(NetworkServerTest, ACallAfterTheIdleTimeoutIsRefusedAndTheNextUseLogsInAnew)
{
    const auto server = startServer(*m_database, {.idleTimeoutSeconds = 1});
    ASSERT_TRUE(server->running());
    auto clerk = client(*server);
    EXPECT_TRUE(clerk.call(u"BuscarFechaServidor"_s, {}).type() == rtl::VarType::Date);

    // The pause is 2.5 times the idle limit of 1 s, which leaves the server time to notice the
    // unused session and log its closing.
    QThread::msleep(2500);
    const QString refusal = morvat::testing::failureOf<rtl::EDatabaseError>(
        [&] { clerk.call(u"BuscarFechaServidor"_s, {}); });

    EXPECT_TRUE(refusal.startsWith(u"El servidor de aplicaciones no reconoce la sesión"_s))
        << refusal.toStdString();
    // Unlike a message over the size limit, an expired session is lost for this client. The last
    // check therefore builds a new client, which logs in again on the same server.
    EXPECT_TRUE(clerk.lost());
    EXPECT_TRUE(server->log().contains(u"cerrada: sin uso durante 1 s"_s))
        << server->log().toStdString();
    EXPECT_TRUE(client(*server).call(u"BuscarFechaServidor"_s, {}).type() == rtl::VarType::Date);
}

// Killed at seeded moments of the run: every vacation is whole or absent,
// the clerk reads the lost-connection message, and the same rows through the
// dead instance and a second one store exactly the missing ones.
TEST_P(NetworkServerTest, AKilledServerLeavesWholeVacationsAndASecondInstanceStoresTheRest)
{
    const StoredVacations complete = completeRun();
    ASSERT_EQ(complete.scheduled.size(), kRows);
    // The fixed seed repeats the same sequence of kill points on every run, so a failure can be
    // reproduced; the trace below names the point.
    std::mt19937 random(20270111);
    for (int iteration = 0; iteration < 3; ++iteration) {
        // With twenty rows the range is 1 to 15: at least one vacation is stored before the kill,
        // and about five rows are still to come, so the run is caught in the middle.
        const int killAfter = std::uniform_int_distribution<int>(1, kRows - 5)(random);
        SCOPED_TRACE(testing::Message() << "killed after " << killAfter << " rows");
        // Each iteration starts from its own copy, because a rerun leaves its database complete
        // and the next kill would have nothing to interrupt.
        const auto database = m_database->copy();
        const auto first = startServer(*database);
        const auto second = startServer(*database);
        ASSERT_TRUE(first->running() && second->running());
        const auto watch = open(*database);

        const Outcome killed = runBatch(*database, first->address(), {}, [&] {
            if (storedCount(*watch) < killAfter)
                return false;
            first->kill();
            return true;
        });

        EXPECT_NE(killed.status, 0);
        EXPECT_TRUE(killed.err.contains(kLost) || killed.out.contains(kLost))
            << killed.err.toStdString() << killed.out.toStdString();
        morvat::testing::ExpectConsistent(stored(*database), m_before, complete, "after the kill");

        // The dead server is listed first, so the client has to pass over it to reach the second
        // one; the second server's log then proves that it was used.
        const Outcome rerun = runBatch(*database, first->address() + u',' + second->address());
        // The file lists again the rows stored before the kill, so the command may end with 1 as
        // well as 0. What decides is the comparison of the stored vacations with the complete run.
        EXPECT_TRUE(rerun.status == 0 || rerun.status == 1) << rerun.err.toStdString();
        const StoredVacations after = stored(*database);
        morvat::testing::ExpectConsistent(after, m_before, complete, "after the rerun");
        EXPECT_EQ(after.scheduled, complete.scheduled);
        EXPECT_TRUE(second->log().contains(u"abierta desde"_s));
    }
}

// SIGTERM in the middle of a run: the request in flight is answered, the
// server closes its sessions and exits 0; what the run stored is whole.
TEST_P(NetworkServerTest, SigtermLetsTheRequestsInFlightFinish)
{
    const StoredVacations complete = completeRun();
    const auto server = startServer(*m_database);
    ASSERT_TRUE(server->running());
    const auto watch = open(*m_database);
    // Neither 0 nor the -1 that terminate() gives for an abnormal end, so a signal that was never
    // sent shows up as -2.
    int status = -2;

    const Outcome run = runBatch(*m_database, server->address(), {}, [&] {
        if (storedCount(*watch) < kRows / 3)
            return false;
        // terminate() waits for the server to end, so the batch is not watched meanwhile; it is a
        // process of its own and goes on by itself.
        status = server->terminate();
        return true;
    });

    EXPECT_EQ(status, 0) << server->log().toStdString();
    const QString log = server->log();
    EXPECT_TRUE(log.contains(u"deteniéndose (SIGTERM)"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"cerrada: el servidor se detuvo"_s)) << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith(u"detenido"_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"falló"_s)) << log.toStdString();
    // The run may lose its connection or may just have finished when the server stops, so either
    // ending is accepted.
    EXPECT_TRUE(run.err.contains(kLost) || run.out.contains(kLost) || run.status == 0)
        << run.err.toStdString();
    const StoredVacations now = stored(*m_database);
    morvat::testing::ExpectConsistent(now, m_before, complete, "after SIGTERM");
    // The signal was sent only after this many vacations had been counted (20 / 3 = 6), and a
    // stored one must not disappear.
    EXPECT_GE(now.scheduled.size(), kRows / 3);
}

// More clerks at once than the server has worker threads: each request
// waits its turn rather than being refused, and every row is stored.
TEST_P(NetworkServerTest, ClerksBeyondTheWorkerThreadsWaitTheirTurn)
{
    const StoredVacations complete = completeRun();
    const auto server = startServer(*m_database, {.workerThreads = 1});
    ASSERT_TRUE(server->running());
    constexpr int kClerks = 4;
    std::vector<std::unique_ptr<QProcess>> clerks;
    for (int n = 0; n < kClerks; ++n) {
        const QString rows = u"rows-%1.csv"_s.arg(n);
        // Multiplying before dividing makes the slices meet without gap or overlap, even if kRows
        // were not a multiple of kClerks. With twenty rows they are [0, 5), [5, 10), [10, 15) and
        // [15, 20).
        writeRows(rows, n * kRows / kClerks, (n + 1) * kRows / kClerks);
        clerks.push_back(startBatch(*m_database, server->address(), rows));
    }

    // All the clerks are already running; they are only collected in turn, so a later one keeps
    // working while an earlier one is waited for.
    for (const auto& clerk : clerks) {
        const Outcome run = finish(*clerk);
        EXPECT_EQ(run.status, 0) << run.err.toStdString() << run.out.toStdString();
    }
    const StoredVacations now = stored(*m_database);
    EXPECT_EQ(now.scheduled, complete.scheduled);
    EXPECT_EQ(now.taken, complete.taken);
    EXPECT_FALSE(server->log().contains(u"falló"_s)) << server->log().toStdString();
}

// A login that finds the server at its limit of sessions is tried again until
// one is free; past its deadline the clerk reads the server's own message.
TEST_P(NetworkServerTest, ALoginBeyondTheSessionsLimitWaitsForAFreeSession)
{
    const auto server = startServer(*m_database, {.maxSessions = 1});
    ASSERT_TRUE(server->running());
    auto first = std::make_unique<remote::network::NetworkAppServer>(clientSettings(*server),
                                                                     clerkSession());
    std::unique_ptr<remote::network::NetworkAppServer> second;
    QString secondRefused;
    std::thread waiting([&] {
        // The constructor logs in, and blocks here while the only session is taken. Its exception
        // is caught inside the thread, since one that left the thread would end the whole test
        // program.
        try {
            second = std::make_unique<remote::network::NetworkAppServer>(clientSettings(*server),
                                                                         clerkSession());
        } catch (const rtl::Exception& refusal) {
            secondRefused = refusal.message();
        }
    });
    // Gives the second login time to find the server full before the first session is released.
    QThread::msleep(300);
    first.reset();
    // The join comes before `second` and `secondRefused` are read, which the thread writes, and
    // before any ASSERT that could return: destroying a thread still joinable ends the program.
    waiting.join();
    ASSERT_TRUE(second) << secondRefused.toStdString();
    EXPECT_TRUE(second->call(u"BuscarFechaServidor"_s, {}).type() == rtl::VarType::Date);

    remote::network::ClientSettings brief = clientSettings(*server);
    // `second` still holds the only session, so this login cannot succeed, and the short deadline
    // ends its retries after 300 ms.
    brief.callDeadline = std::chrono::milliseconds(300);
    const QString refusal = morvat::testing::failureOf<rtl::EDatabaseError>(
        [&] { remote::network::NetworkAppServer(brief, clerkSession()); });
    EXPECT_TRUE(refusal.contains(u"atiende ya el máximo de 1 sesiones"_s)) << refusal.toStdString();
}

// The standard health check answers for the server and its service, and
// says so of a service it does not have.
TEST_P(NetworkServerTest, TheHealthCheckSaysTheServerServes)
{
    const auto server = startServer(*m_database);
    ASSERT_TRUE(server->running());
    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = readAll(m_certificates->authority).toStdString();
    const auto health = grpc::health::v1::Health::NewStub(
        grpc::CreateChannel(server->address().toStdString(), grpc::SslCredentials(tls)));

    for (const char* service : {"", "morvat.net.AppServer"}) {
        // A gRPC ClientContext serves for a single call, so every check makes its own.
        grpc::ClientContext context;
        grpc::health::v1::HealthCheckRequest request;
        request.set_service(service);
        grpc::health::v1::HealthCheckResponse reply;
        EXPECT_TRUE(health->Check(&context, request, &reply).ok()) << service;
        EXPECT_EQ(reply.status(), grpc::health::v1::HealthCheckResponse::SERVING) << service;
    }
    grpc::ClientContext context;
    grpc::health::v1::HealthCheckRequest request;
    request.set_service("otro.Servicio");
    grpc::health::v1::HealthCheckResponse reply;
    EXPECT_EQ(health->Check(&context, request, &reply).error_code(), grpc::StatusCode::NOT_FOUND);
}

// Also covers the tests of this fixture further down: googletest combines tests and parameters
// when the program starts, whatever their order in the source.
MORVAT_INSTANTIATE_BACKENDS(NetworkServerTest);

}  // namespace

// The faults behind the server: the database it serves stopped in the middle
// of a clerk's run.
namespace {

// A cluster of the test's own, so that stopping it stops no other test's
// database; the clerk is a role of that cluster.
TEST_P(NetworkServerTest, ADatabaseStoppedMidRunLeavesWholeVacationsAndTheServerGoesOn)
{
    if (GetParam() != Backend::PostgreSql)
        GTEST_SKIP() << "a SQLite file has no server to stop";
    if (!morvat::testing::PostgreSqlInstalled())
        GTEST_SKIP() << "the PostgreSQL server programs are not installed";
    morvat::testing::OwnCluster cluster(u"auxiliar"_s, u"clave-del-auxiliar"_s);
    ASSERT_TRUE(cluster.valid());
    // Must be set before the database below is made, so that it is created on this cluster. The
    // one from SetUp already exists elsewhere and is not touched by the stop.
    const morvat::testing::ScopedVariable onCluster("MORVAT_PG_URI", cluster.uri().toUtf8());
    TestDatabase database(Backend::PostgreSql, TestDatabase::Contents::Empty);
    ASSERT_TRUE(database.valid());
    StoredVacations before;
    {
        const auto writer = open(database);
        morvat::testing::WriteTwentyRows(writer->db());
        before = morvat::testing::ReadStoredVacations(writer->db());
    }
    StoredVacations complete;
    {
        // completeRun() works on the fixture's database, so the reference run is made here on a
        // copy of this one.
        const auto copy = database.copy();
        const Outcome whole = runBatch(*copy, {});
        ASSERT_EQ(whole.status, 0) << whole.err.toStdString();
        complete = stored(*copy);
    }
    const auto server = startServer(database);
    ASSERT_TRUE(server->running());
    const auto watch = open(database);
    bool stopped = false;

    const Outcome run = runBatch(database, server->address(), {}, [&] {
        if (storedCount(*watch) < kRows / 3)
            return false;
        // Stopping the cluster also ends the connection behind `watch`, which is not used again;
        // later reads open new connections.
        stopped = cluster.stop();
        return true;
    });

    ASSERT_TRUE(stopped);
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE((run.err + run.out).contains(remote::kLostConnectionMessage))
        << run.err.toStdString() << run.out.toStdString();
    EXPECT_TRUE(server->running());
    EXPECT_TRUE(server->log().contains(u"cerrada: perdió la base de datos"_s))
        << server->log().toStdString();
    // The cluster has to be up again before anything can be read. The server is not restarted, so
    // the rerun shows that the same process can serve a database that went away and came back.
    ASSERT_TRUE(cluster.start());
    morvat::testing::ExpectConsistent(stored(database), before, complete, "after the stop");

    const Outcome rerun = runBatch(database, server->address());
    EXPECT_TRUE(rerun.status == 0 || rerun.status == 1) << rerun.err.toStdString();
    const StoredVacations after = stored(database);
    morvat::testing::ExpectConsistent(after, before, complete, "after the rerun");
    EXPECT_EQ(after.scheduled, complete.scheduled);
    EXPECT_TRUE(server->running());
}

}  // namespace

// The server's own bound on a call: what still runs when the call's time is
// up is cancelled, the clerk reads why, and the session goes on.
namespace {

// A read that takes far longer than any test waits, on either engine.
const QString kEndlessRead =
    u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000000000) "
    u"SELECT COUNT(*) AS n FROM c"_s;

TEST_P(NetworkServerTest, AStatementPastTheCallDeadlineIsCancelledAndTheSessionGoesOn)
{
    const auto server = startServer(*m_database, {.callDeadlineSeconds = 1});
    ASSERT_TRUE(server->running());
    auto clerk = client(*server);

    const QString refusal = morvat::testing::failureOf<rtl::EDatabaseError>(
        [&] { clerk.getRecords(u"DtsPTemporal"_s, {}, kEndlessRead); });

    EXPECT_TRUE(
        refusal.startsWith(u"El servidor de aplicaciones canceló la petición porque "
                           u"superó su tiempo máximo de 1.0 s"_s))
        << refusal.toStdString();
    EXPECT_FALSE(clerk.lost());
    // A short read through the same client shows that the cancelled statement left the session's
    // database connection usable.
    EXPECT_EQ(clerk.getRecords(u"DtsPTemporal"_s, {}, u"SELECT 7 AS n"_s).rows.size(), 1);
    EXPECT_TRUE(clerk.call(u"BuscarFechaServidor"_s, {}).type() == rtl::VarType::Date);
}

// A schedule that waits for its employee, whom another session holds: its
// transaction is cancelled at the call's deadline and stores nothing, the
// run goes on with the other rows in the same session, and once the
// employee is free the rerun stores his vacation.
TEST_P(NetworkServerTest, AScheduleWaitingPastTheCallDeadlineStoresNothingAndTheRunGoesOn)
{
    if (GetParam() != Backend::PostgreSql)
        GTEST_SKIP() << "SQLite locks the whole file, not one employee";
    const StoredVacations complete = completeRun();
    const auto server = startServer(*m_database, {.callDeadlineSeconds = 1});
    ASSERT_TRUE(server->running());
    // The held employee is the first row of the file, so the run meets the wait at once and has to
    // get past it to store the others.
    const int held = morvat::testing::kFirstEmployee;
    auto holder = open(*m_database);
    QSqlQuery hold(holder->db());
    // The text must match, character for character, the one the schedule locks for this company
    // and employee; otherwise nothing would wait. A PostgreSQL advisory lock taken this way
    // belongs to the session and lasts until it is released or the session ends.
    ASSERT_TRUE(
        hold.exec(u"SELECT pg_advisory_lock(hashtextextended('MNmPvaca vacaciones %1 %2', "
                  u"0))"_s.arg(morvat::testing::kTwentyRowsCompany)
                      .arg(held)));

    // startBatch is called directly because runBatch takes no extra options, and the reason for
    // the failed row is read from the report.
    const auto batch = startBatch(*m_database, server->address(), u"rows.csv"_s, {},
                                  {u"--report"_s, u"errores.txt"_s});
    const Outcome run = finish(*batch);

    EXPECT_EQ(run.status, 1) << run.err.toStdString() << run.out.toStdString();
    const QString report = readAll(m_dir.filePath(u"errores.txt"_s));
    EXPECT_TRUE(
        report.contains(u"la sentencia superó el tiempo máximo de ejecución o fue "
                        u"cancelada"_s))
        << report.toStdString();
    StoredVacations now = stored(*m_database);
    morvat::testing::ExpectConsistent(now, m_before, complete, "with the employee held");
    EXPECT_FALSE(now.scheduled.contains(held));
    // Everything but the held employee, 19 of twenty: one cancelled transaction must cost no other
    // row.
    EXPECT_EQ(now.scheduled.size(), kRows - 1);

    // The lock lasts as long as the holder's session, so the connection goes before the rerun;
    // otherwise the same row would wait and be cancelled again.
    holder.reset();
    const Outcome rerun = runBatch(*m_database, server->address());
    EXPECT_TRUE(rerun.status == 0 || rerun.status == 1) << rerun.err.toStdString();
    now = stored(*m_database);
    morvat::testing::ExpectConsistent(now, m_before, complete, "after the rerun");
    EXPECT_EQ(now.scheduled, complete.scheduled);
}

}  // namespace

// Plain text, where the server's settings allow it, reaches it only on this
// machine: a unix socket, or 127.0.0.1 when the clerk asks for it.
namespace {

TEST_P(NetworkServerTest, PlainTextReachesTheServerOnlyOnThisMachine)
{
    const StoredVacations complete = completeRun();
    const QString socket = u"unix:"_s + m_dir.filePath(u"morvat.sock"_s);
    // The TLS listener is localhost's, so that 127.0.0.1:0 names the other.
    const auto server = startServer(*m_database, {}, u"localhost"_s, {u"127.0.0.1:0"_s, socket});
    ASSERT_TRUE(server->running());
    // The TLS listener comes first and the plain ones follow in the order given, so index 1 is the
    // loopback one. It was asked for with port 0, which lets the system choose, so the real port
    // is known only from here.
    ASSERT_EQ(server->listeners().size(), 3) << server->log().toStdString();
    const QString loopback = server->listeners()[1];
    const QMap<QString, QString> plainText{{u"MORVAT_SERVER_PLAINTEXT"_s, u"1"_s}};

    // One address outside this machine is enough to refuse the run, even though the loopback
    // address after it would have served; the log shows that no session was opened there.
    const Outcome elsewhere =
        runBatch(*m_database, u"servidor.ejemplo:50051,"_s + loopback, plainText);
    EXPECT_EQ(elsewhere.status, 2) << elsewhere.err.toStdString();
    EXPECT_TRUE(
        elsewhere.err.contains(u"MORVAT_SERVER_PLAINTEXT pide conectar sin TLS, y "
                               u"servidor.ejemplo:50051 no es un socket unix ni "
                               u"127.0.0.1"_s))
        << elsewhere.err.toStdString();
    EXPECT_FALSE(server->log().contains(u"abierta desde"_s));
    // Unasked, the client speaks TLS there too, and the login goes nowhere.
    const Outcome unasked = runBatch(*m_database, loopback);
    EXPECT_EQ(unasked.status, 2) << unasked.err.toStdString();
    EXPECT_TRUE(
        unasked.err.contains(u"El servidor de aplicaciones %1 escucha sin TLS: no se "
                             u"envió la contraseña."_s.arg(loopback)))
        << unasked.err.toStdString();
    EXPECT_FALSE(server->log().contains(u"abierta desde"_s));
    EXPECT_EQ(storedCount(*open(*m_database)), 0);

    // The two refused runs stored nothing, so this one starts from the untouched rows and can be
    // compared with the complete run.
    const Outcome overLoopback = runBatch(*m_database, loopback, plainText);
    EXPECT_EQ(overLoopback.status, 0) << overLoopback.err.toStdString();
    EXPECT_EQ(stored(*m_database).scheduled, complete.scheduled);

    remote::network::ClientSettings overSocket = clientSettings(*server);
    overSocket.addresses = {socket};
    EXPECT_TRUE(remote::network::NetworkAppServer(overSocket, clerkSession())
                    .call(u"BuscarFechaServidor"_s, {})
                    .type() == rtl::VarType::Date);
}

}  // namespace
