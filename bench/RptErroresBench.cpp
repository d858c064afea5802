// The library's error report, its real template over the application server
// on a seeded SQLite file: laying out a run's local messages and writing the
// pages to PDF must grow linearly with the number of messages.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

#include "BenchMain.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "remote/ServerRegistry.h"
#include "report/PdfExport.h"
#include "vcl/ScriptedDialogs.h"

namespace {

// A seeded company and the library with `count` messages, every seventh
// long enough to take three lines, the report generated once.
class Fixture {
public:
    explicit Fixture(int count)
    {
        const QString path = m_dir.filePath(QStringLiteral("bench.sqlite"));
        seed(path);
        appserver::MNmPvacaServer::registerIn(m_registry);
        m_connection.setServerName(appserver::MNmPvacaServer::kServerName.toString());
        m_connection.setSession({QStringLiteral("local"), path});
        m_company.setProviderName(QStringLiteral("DtsGnEmpre"));
        m_company.setRemoteServer(&m_connection);
        m_company.params().createParam(db::FieldType::SmallInt, QStringLiteral("PSM_COD_EMPR"));
        m_company.params().paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(1);
        m_company.open();

        library.gStCodUsua = QStringLiteral("ADMIN");
        library.gStCodProg = QStringLiteral("MNmPvaca");
        library.gStTituloRpt = QStringLiteral("Reporte de Errores de MNmPvaca");
        library.InicLog();
        const QString longText = QStringLiteral(
            "El contrato no tiene calendario de vacaciones para su grupo de prototipos y el "
            "período causado ya fue disfrutado en parte en un año anterior, por lo que la "
            "programación debe revisarse con nómina antes de enviarla de nuevo al servidor");
        for (int i = 0; i < count; ++i) {
            library.GrabarLogCli(
                80000 + i,
                i % 7 == 0 ? longText : QStringLiteral("Período %1 sin saldo").arg(i % 40));
        }
        vcl::ScopedDialogs dialogs(m_dialogs);
        library.GenerarRptError(1, m_company, false);
    }

    TDtmGnLibre library{nullptr};

private:
    static void seed(const QString& path)
    {
        const QString name = QStringLiteral("RptErroresBenchSeed");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (!db.open())
                std::abort();
            appserver::Seeder(appserver::SeedOptions{}).run(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QTemporaryDir m_dir;
    remote::ServerRegistry m_registry;
    OMorvatOPR::LvDCOMConnection m_connection{nullptr, &m_registry};
    OMorvatOPR::LvClientDataSet m_company;
    vcl::ScriptedDialogs m_dialogs;
};

void BM_RptErroresPdf(benchmark::State& state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        const report::Document document = fixture.library.RptErrores().prepare();
        benchmark::DoNotOptimize(report::pdfBytes(document));
        pages = document.pageCount();
    }
    state.counters["pages"] = pages;
    state.SetLabel("linear<=12");
}

BENCHMARK(BM_RptErroresPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QGuiApplication>(argc, argv);
}
