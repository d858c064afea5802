// One round trip through morvat-server's service over TLS on 127.0.0.1
// against the same request to the server in this process, in the same run:
// a small provider's records (one employee's row) and a late-bound call
// without arguments. The server runs in this program on a listener of its
// own, with certificates openssl makes for the run; the ratio is reported,
// and the difference of the two times, the network's cost per request, is
// held to kNetworkCost.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "BenchMain.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "direct/ConnectionSpec.h"
#include "remote/network/NetworkAppServer.h"
#include "server/NetworkServer.h"
#include "server/access/SessionOpener.h"
#include "server/access/UsersFile.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"clerk"_s;
const QString kPassword = u"contraseña de prueba"_s;
// What a request may cost through the network beyond the same request in
// process.
const char* const kNetworkCost = "over_floor_us<=150";

[[noreturn]] void fail(const QString& what)
{
    std::cerr << what.toStdString() << '\n';
    std::abort();
}

void openssl(const QString& dir, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(u"openssl"_s, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        fail(u"openssl: "_s + QString::fromUtf8(process.readAllStandardError()));
}

QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"No se pudo leer "_s + path);
    return QString::fromUtf8(file.readAll());
}

// A seeded SQLite file, the server over it on 127.0.0.1 with TLS, a clerk's
// session through the network and one in process, and the employees to ask
// for.
class NetworkFixture {
public:
    NetworkFixture()
    {
        const QString dir = m_dir.path();
        const QString path = m_dir.filePath(u"network.sqlite"_s);
        seed(path);
        makeCertificates(dir);
        server::access::addUser(dir + u"/users"_s, kUser, kPassword);

        server::access::ServerSettings settings;
        settings.listen = {u"127.0.0.1:0"_s};
        settings.certificateFile = dir + u"/server.crt"_s;
        settings.keyFile = dir + u"/server.key"_s;
        settings.database = path;
        settings.usersFile = dir + u"/users"_s;
        m_opener = std::make_unique<server::access::SessionOpener>(settings);
        m_server = std::make_unique<server::NetworkServer>(settings, [this](server::Login login) {
            server::access::OpenedSession opened = m_opener->open(
                {std::move(login.user), std::move(login.password), login.company, login.peer});
            return server::ServerSession::Opened{std::move(opened.server), opened.user,
                                                 opened.company};
        });

        remote::network::ClientSettings client;
        client.addresses = m_server->addresses();
        client.authorities = readAll(dir + u"/ca.crt"_s);
        remote::SessionValues session;
        session.user = kUser;
        session.password = kPassword;
        session.company = u"1"_s;
        network = std::make_unique<remote::network::NetworkAppServer>(client, session);
        inProcess = appserver::MNmPvacaServer::open({u"local"_s, path});
    }

    ~NetworkFixture()
    {
        network.reset();
        inProcess.reset();
        m_server.reset();
    }

    std::vector<double> employees;
    std::unique_ptr<remote::AppServer> network;
    std::unique_ptr<remote::AppServer> inProcess;

private:
    void seed(const QString& path)
    {
        QSqlDatabase db = direct::ConnectionSpec::parse(path).open(u"seed"_s);
        appserver::SeedOptions options;
        options.contracts = 2000;
        appserver::Seeder(options).run(db);
        QSqlQuery query(db);
        query.exec(u"SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL"_s);
        while (query.next())
            employees.push_back(query.value(0).toDouble());
        const QString name = db.connectionName();
        query = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    static void makeCertificates(const QString& dir)
    {
        const QStringList key{u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                              u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
        openssl(dir, QStringList{u"req"_s, u"-x509"_s} + key +
                         QStringList{u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=ca"_s, u"-keyout"_s,
                                     u"ca.key"_s, u"-out"_s, u"ca.crt"_s});
        openssl(dir, QStringList{u"req"_s} + key +
                         QStringList{u"-subj"_s, u"/CN=morvat-server"_s, u"-keyout"_s,
                                     u"server.key"_s, u"-out"_s, u"server.csr"_s});
        QFile extensions(dir + u"/server.ext"_s);
        if (!extensions.open(QIODevice::WriteOnly))
            fail(u"No se pudo escribir server.ext"_s);
        extensions.write("subjectAltName=IP:127.0.0.1\n");
        extensions.close();
        openssl(dir, {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.crt"_s,
                      u"-CAkey"_s, u"ca.key"_s, u"-CAcreateserial"_s, u"-days"_s, u"2"_s,
                      u"-extfile"_s, u"server.ext"_s, u"-out"_s, u"server.crt"_s});
    }

    QTemporaryDir m_dir;
    std::unique_ptr<server::access::SessionOpener> m_opener;
    std::unique_ptr<server::NetworkServer> m_server;
};

std::unique_ptr<NetworkFixture> gFixture;

NetworkFixture& fixture()
{
    if (!gFixture)
        gFixture = std::make_unique<NetworkFixture>();
    return *gFixture;
}

void providerRoundTrips(benchmark::State& state, remote::AppServer& server)
{
    const std::vector<double>& employees = fixture().employees;
    db::Params params;
    params.createParam(db::FieldType::SmallInt, u"pcodempr"_s).setAsSmallInt(1);
    db::Param& employee = params.createParam(db::FieldType::Float, u"pcodempl"_s);
    std::size_t i = 0;
    for (auto _ : state) {
        employee.setAsFloat(employees[i++ % employees.size()]);
        db::DataPacket packet = server.getRecords(u"DtsPBiEmple"_s, params, {});
        benchmark::DoNotOptimize(packet);
    }
}

void calls(benchmark::State& state, remote::AppServer& server)
{
    for (auto _ : state) {
        rtl::Variant now = server.call(u"BuscarFechaServidor"_s, {});
        benchmark::DoNotOptimize(now);
    }
}

void BM_NetworkProviderRoundTrip(benchmark::State& state)
{
    state.SetLabel(kNetworkCost);
    providerRoundTrips(state, *fixture().network);
}
BENCHMARK(BM_NetworkProviderRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_NetworkProviderRoundTrip_Floor(benchmark::State& state)
{
    providerRoundTrips(state, *fixture().inProcess);
}
BENCHMARK(BM_NetworkProviderRoundTrip_Floor)->Unit(benchmark::kMicrosecond);

void BM_NetworkCall(benchmark::State& state)
{
    state.SetLabel(kNetworkCost);
    calls(state, *fixture().network);
}
BENCHMARK(BM_NetworkCall)->Unit(benchmark::kMicrosecond);

void BM_NetworkCall_Floor(benchmark::State& state)
{
    calls(state, *fixture().inProcess);
}
BENCHMARK(BM_NetworkCall_Floor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv, [] { gFixture.reset(); });
}
