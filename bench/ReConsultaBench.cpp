// ReConsultar against what it stands on, over the real application server on
// a seeded SQLite file: with unchanged values it must cost little more than
// moving to the first row of the open result; with new values little more
// than the provider's round trip that brings the rows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdlib>
#include <memory>

#include "BenchMain.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "db/Params.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "remote/Connection.h"
#include "remote/ServerRegistry.h"
#include "rtl/Variant.h"

using UGnLibre::TDtmGnLibre;

namespace {

// The dataset and the floor both ask this provider, so the two measurements read the same kind of
// result.
const QString kProvider = QStringLiteral("DtsPEmpleado");

// The seeded database, its server and an employee dataset on it; two
// employees of one company to alternate between.
class Fixture {
public:
    Fixture()
    {
        // The file must be seeded before the session names its path. The two parameters are
        // created in the order of the values in employees: company first, employee second.
        const QString path = m_dir.filePath(QStringLiteral("bench.sqlite"));
        seed(path);
        appserver::MNmPvacaServer::registerIn(m_registry);
        m_connection.setServerName(appserver::MNmPvacaServer::kServerName.toString());
        m_connection.setSession({QStringLiteral("local"), path});
        qry.setObjectName(QStringLiteral("QryEmpleado"));
        qry.setProviderName(kProvider);
        qry.setRemoteServer(&m_connection);
        qry.params().createParam(db::FieldType::SmallInt, QStringLiteral("CODEMPR"));
        qry.params().createParam(db::FieldType::Float, QStringLiteral("COD_EMPL"));
    }

    // Lets a floor benchmark call the provider directly, with no dataset in between.
    db::ProviderServer& server() { return m_connection; }

    TDtmGnLibre library{nullptr};
    OMorvatOPR::LvClientDataSet qry;
    std::array<QList<rtl::Variant>, 2> employees;

private:
    void seed(const QString& path)
    {
        // The inner block ends the life of the database handle before removeDatabase, since Qt
        // warns and leaves queries unusable when a connection is removed while a handle to it
        // remains.
        const QString name = QStringLiteral("ReConsultaBenchSeed");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (!db.open())
                std::abort();
            appserver::SeedOptions options;
            options.contracts = 2000;
            appserver::Seeder(options).run(db);
            QSqlQuery query(db);
            // Employees with at least two contracts are picked so that there is a second row for
            // next() to move to. The ordering makes the choice repeatable for the same data.
            query.exec(
                QStringLiteral("SELECT COD_EMPR, COD_EMPL FROM NM_CONTR "
                               "GROUP BY COD_EMPR, COD_EMPL HAVING COUNT(*) >= 2 "
                               "ORDER BY COD_EMPR, COD_EMPL LIMIT 2"));
            for (auto& employee : employees) {
                if (!query.next())
                    std::abort();
                employee = {query.value(0).toInt(), query.value(1).toDouble()};
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Members are destroyed in reverse order, so the connection goes before the registry it points
    // to, and the directory with the SQLite file goes after both.
    QTemporaryDir m_dir;
    remote::ServerRegistry m_registry;
    remote::Connection m_connection{nullptr, &m_registry};
};

Fixture& fixture()
{
    // Built on the first call, which each benchmark makes before its timed loop. The dataset is
    // shared, so a benchmark starts with whatever values and row the one before it left.
    static Fixture instance;
    return instance;
}

void BM_ReConsultarSinCambios(benchmark::State& state)
{
    Fixture& f = fixture();
    // This untimed call loads employee 0 whatever ran before, so the calls in the loop find their
    // values unchanged.
    f.library.ReConsultar(f.qry, f.employees[0]);
    for (auto _ : state) {
        // Leaves the first row so that the next call has a move to make. The floor takes the same
        // step, so both loops pay for it.
        f.qry.next();
        f.library.ReConsultar(f.qry, f.employees[0]);
    }
    state.SetLabel("floor<=4");
}

void BM_ReConsultarSinCambios_Floor(benchmark::State& state)
{
    Fixture& f = fixture();
    f.library.ReConsultar(f.qry, f.employees[0]);
    for (auto _ : state) {
        f.qry.next();
        f.qry.first();
    }
}

void BM_ReConsultarNuevos(benchmark::State& state)
{
    Fixture& f = fixture();
    std::size_t turn = 0;
    for (auto _ : state) {
        f.library.ReConsultar(f.qry, f.employees[turn]);
        // Flips between 0 and 1, so from the second iteration on each call brings values different
        // from those before it.
        turn ^= 1U;
    }
    state.SetLabel("floor<=3");
}

void BM_ReConsultarNuevos_Floor(benchmark::State& state)
{
    Fixture& f = fixture();
    std::array<db::Params, 2> params;
    // Both parameter sets are filled before the loop, leaving only the round trip to be timed.
    for (std::size_t i = 0; i < params.size(); ++i) {
        params[i]
            .createParam(db::FieldType::SmallInt, QStringLiteral("CODEMPR"))
            .setValue(f.employees[i][0]);
        params[i]
            .createParam(db::FieldType::Float, QStringLiteral("COD_EMPL"))
            .setValue(f.employees[i][1]);
    }
    std::size_t turn = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.server().getRecords(kProvider, params[turn], QString()));
        turn ^= 1U;
    }
}

BENCHMARK(BM_ReConsultarSinCambios);
BENCHMARK(BM_ReConsultarSinCambios_Floor);
BENCHMARK(BM_ReConsultarNuevos)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReConsultarNuevos_Floor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
