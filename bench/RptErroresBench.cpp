// The library's error report, its real template over the application server
// on a seeded SQLite file: laying out a run's local messages and writing the
// pages to PDF must grow linearly with the number of messages.
//
// The vacation calendar under the same company header: N employees over
// three months, laid out and written to PDF, linear in N, within twice the
// error report's time for N messages (its floor), and within 300 MiB of peak
// resident memory (the counter peak_MiB, the process's peak so far: the
// calendar runs first, so the error report's own peak does not count
// against it).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdlib>

#include "BenchMain.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/VacationCalendar.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "remote/ServerRegistry.h"
#include "report/PdfExport.h"
#include "vcl/ScriptedDialogs.h"

using UGnLibre::TDtmGnLibre;
using UNmPvaca::CalendarFrame;
using UNmPvaca::vacationCalendarDocument;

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
    OMorvatOPR::LvClientDataSet& company() { return m_company; }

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

void errorReportPdf(benchmark::State& state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        const report::Document document = fixture.library.RptErrores().prepare();
        benchmark::DoNotOptimize(report::pdfBytes(document));
        pages = document.pageCount();
    }
    state.counters["pages"] = pages;
}

void BM_RptErroresPdf(benchmark::State& state)
{
    errorReportPdf(state);
    state.SetLabel("linear<=12");
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// `count` employees in groups of 100 and cost centres of 20, July to
// September 2025; each away 5 to 15 days somewhere in the quarter, every
// third a second time a month later; weekends and one holiday rest days.
report::CalendarData calendarData(int count)
{
    const QDate from(2025, 7, 1);
    const QDate to(2025, 9, 30);
    QSet<QDate> restDays{QDate(2025, 8, 7)};
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        if (day.dayOfWeek() >= Qt::Saturday)
            restDays.insert(day);
    }
    report::CalendarData data{from, to, {}};
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0)
            data.groups.push_back({QStringLiteral("Grupo %1").arg(i / 100 + 1), {}, restDays});
        std::vector<report::CalendarSection>& sections = data.groups.back().sections;
        if (i % 20 == 0)
            sections.push_back({QStringLiteral("Centro de costo %1").arg(i / 20 + 1), {}});
        const QDate first = from.addDays((i * 7) % 80);
        report::CalendarPerson person{
            QStringLiteral("%1 APELLIDO%2 APELLIDO, NOMBRE").arg(100000 + i).arg(i % 37),
            {{first, first.addDays(4 + i % 11)}}};
        if (i % 3 == 0)
            person.away.push_back({first.addDays(30), first.addDays(36)});
        sections.back().people.push_back(std::move(person));
    }
    return data;
}

void BM_CalendarPdf(benchmark::State& state)
{
    Fixture fixture(0);
    const report::CalendarData data = calendarData(static_cast<int>(state.range(0)));
    const CalendarFrame frame{&fixture.company(), QStringLiteral("ADMIN"),
                              QStringLiteral("MNmPvaca")};
    int pages = 0;
    for (auto _ : state) {
        const report::Document document =
            vacationCalendarDocument(data, frame, rtl::EncodeDate(2025, 7, 1));
        benchmark::DoNotOptimize(report::pdfBytes(document));
        pages = document.pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["peak_MiB"] = peakMiB();
    state.SetLabel("floor<=2 linear<=12 peak_MiB<=300");
}

void BM_CalendarPdf_Floor(benchmark::State& state)
{
    errorReportPdf(state);
}

BENCHMARK(BM_CalendarPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RptErroresPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarPdf_Floor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QGuiApplication>(argc, argv);
}
