// One round trip through morvat-server's service over TLS on 127.0.0.1
// against the same request to the server in this process, in the same run:
// a small provider's records (one employee's row) and a late-bound call
// without arguments. The server is this build's morvat-server, a process of
// its own as on a department's machine (in this program it would share the
// client's poller and threads), with certificates openssl makes for the run;
// the ratio is reported, and the difference of the two times, the network's
// cost per request, is held to kNetworkCost.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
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
#include "support/ServerRunner.h"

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

QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"No se pudo leer "_s + path);
    return QString::fromUtf8(file.readAll());
}

// A seeded SQLite file, morvat-server over it on 127.0.0.1 with TLS, a
// clerk's session through the network and one in process, and the employees
// to ask for.
class NetworkFixture {
public:
    NetworkFixture() : m_certificates(m_dir.path())
    {
        if (!m_certificates.error().isEmpty())
            fail(m_certificates.error());
        const QString path = m_dir.filePath(u"network.sqlite"_s);
        seed(path);
        m_server = std::make_unique<morvat::testing::ServerRunner>(
            m_dir.path(),
            morvat::testing::ServedDatabase{
                .alias = path, .clerkUser = kUser, .clerkPassword = kPassword},
            m_certificates);
        if (m_server->address().isEmpty())
            fail(u"morvat-server did not start: "_s + m_server->log());

        remote::network::ClientSettings client;
        client.addresses = {m_server->address()};
        client.authorities = readAll(m_certificates.authority);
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

    QTemporaryDir m_dir;
    morvat::testing::ServerCertificates m_certificates;
    std::unique_ptr<morvat::testing::ServerRunner> m_server;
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
