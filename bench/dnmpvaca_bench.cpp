// The vacation calendar of the vacation data module against the plainest
// code that does the same work, in the same run:
//  - 100,000 CalDiasHab calls of 15 days, over a company with 10 vacation
//    calendars of 16 years, each call for another group and first day,
//    against walking a pre-sorted std::vector of the same days from
//    std::lower_bound (floor<=5);
//  - the same calls over calendars of 16 years against calendars of one
//    year, so a call costs the same however long the calendar (floor<=2);
//  - opening QryGnCalen for the 16-year company (58,440 days) through the
//    application server on SQLite, index included, against reading the same
//    rows with a bare QSqlQuery (floor<=8: the open is to stay under 0.5 s,
//    about eight bare reads on the machine this was written on);
//  - one call followed by the event loop turn that hands its restriction to
//    QryGnCalen, the dataset then testing every row: what each call would
//    cost if it set the filter itself (reported, no limit).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "BenchMain.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Schema.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "direct/ConnectionSpec.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "remote/ServerRegistry.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

using DNmPvaca::TDtmNmPvaca;

namespace {

constexpr int kCalls = 100000;
constexpr int kCalendars = 10;
constexpr double kDays = 15;

[[noreturn]] void fail(const QString& what)
{
    std::cerr << what.toStdString() << '\n';
    std::abort();
}

// Weekdays count; weekends are rest days and the first of every month a
// holiday.
bool workingDay(double day)
{
    const int weekday = rtl::DayOfWeek(day);
    return weekday != 1 && weekday != 7 && rtl::DecodeDate(day).day != 1;
}

const QString kCalendarStatement = QStringLiteral(
    "SELECT COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, IND_LABO FROM GN_CALEN WHERE COD_EMPR = "
    ":PCODEMPR ORDER BY COD_TIPC, FEC_CALE");

// Company 1 with groups 1..10 on calendars 101..110, each of `years` years
// ending on 31 December 2025, in a SQLite file; the vacation data module
// with QryNmGprot and QryGnCalen open for it through the server; an
// employee dataset with one row per group; and the calls' first days, from
// the calendar's start to two months before its end.
class CalendarCompany {
public:
    explicit CalendarCompany(int years)
        : first(rtl::EncodeDate(2026 - years, 1, 1)), last(rtl::EncodeDate(2025, 12, 31))
    {
        m_path = m_dir.filePath(QStringLiteral("calendar.sqlite"));
        seed();
        appserver::MNmPvacaServer::registerIn(m_registry);
        m_connection.setServerName(appserver::MNmPvacaServer::kServerName.toString());
        m_connection.setSession({QStringLiteral("local"), m_path});
        module.setRemoteServer(&m_connection);
        open(*module.QryNmGprot);
        open(*module.QryGnCalen);

        employees.setFieldDefs({{QStringLiteral("COD_GPRO"), db::FieldType::SmallInt}});
        employees.createDataSet();
        for (int group = 1; group <= kCalendars; ++group) {
            employees.append();
            employees.fieldByName(QStringLiteral("COD_GPRO"))->setAsInteger(group);
            employees.post();
        }
        std::mt19937 random(20261222);
        std::uniform_int_distribution<int> offset(0, static_cast<int>(last - first) - 60);
        std::uniform_int_distribution<int> group(0, kCalendars - 1);
        for (int i = 0; i < kCalls; ++i)
            calls.push_back({group(random), first + offset(random)});
    }

    static void open(OMorvatOPR::LvClientDataSet& dataSet)
    {
        dataSet.close();
        dataSet.params().paramByName(QStringLiteral("PCODEMPR")).setValue(1);
        dataSet.open();
    }

    QSqlDatabase openDirect() const
    {
        return direct::ConnectionSpec::parse(m_path).open(QStringLiteral("floor"));
    }

    struct Call {
        int group;  // employees' row
        double from;
    };
    const double first;
    const double last;
    TDtmNmPvaca module{nullptr};
    db::ClientDataSet employees;
    std::vector<Call> calls;

private:
    void seed()
    {
        QSqlDatabase db = direct::ConnectionSpec::parse(m_path).open(QStringLiteral("seed"));
        appserver::Schema().ensure(db);
        const auto run = [&db](const QString& statement, const QVariantList& values) {
            QSqlQuery query(db);
            query.prepare(statement);
            for (const QVariant& value : values)
                query.addBindValue(value);
            if (!query.exec())
                fail(query.lastError().text() + u' ' + statement);
        };
        db.transaction();
        run(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR) VALUES "
                           "(1, 'ACME', 'ACME S.A.', 900000001)"),
            {});
        QSqlQuery day(db);
        day.prepare(
            QStringLiteral("INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, "
                           "IND_LABO) VALUES (1, ?, ?, ?, ?)"));
        for (int calendar = 101; calendar < 101 + kCalendars; ++calendar) {
            run(QStringLiteral("INSERT INTO NM_GPROT (COD_EMPR, COD_GPRO, NOM_GPRO, CAL_VACA) "
                               "VALUES (1, ?, 'Grupo', ?)"),
                {calendar - 100, calendar});
            for (double d = first; d <= last; ++d) {
                const bool working = workingDay(d);
                day.addBindValue(calendar);
                day.addBindValue(d);
                day.addBindValue(working ? QStringLiteral("H")
                                         : (rtl::DecodeDate(d).day == 1 ? QStringLiteral("F")
                                                                        : QStringLiteral("D")));
                day.addBindValue(working ? QStringLiteral("S") : QStringLiteral("N"));
                if (!day.exec())
                    fail(day.lastError().text());
            }
        }
        db.commit();
        const QString name = db.connectionName();
        day = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    QTemporaryDir m_dir;
    QString m_path;
    remote::ServerRegistry m_registry;
    OMorvatOPR::LvDCOMConnection m_connection{nullptr, &m_registry};
};

// The companies made so far, by years of calendar; main() releases them
// before the application goes.
std::map<int, std::unique_ptr<CalendarCompany>> g_companies;

CalendarCompany& company(int years)
{
    std::unique_ptr<CalendarCompany>& entry = g_companies[years];
    if (!entry)
        entry = std::make_unique<CalendarCompany>(years);
    return *entry;
}

void callCalDiasHab(benchmark::State& state, CalendarCompany& c)
{
    for (auto _ : state) {
        double sum = 0;
        for (const CalendarCompany::Call& call : c.calls) {
            c.employees.moveTo(call.group);
            rtl::DateTime lastDay = 0;
            c.module.CalDiasHab(c.employees, call.from, kDays, lastDay);
            sum += lastDay;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(kCalls),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CalDiasHab(benchmark::State& state)
{
    callCalDiasHab(state, company(16));
    state.SetLabel("floor<=5");
}
BENCHMARK(BM_CalDiasHab)->Unit(benchmark::kMillisecond);

// The same days as sorted vectors, one per calendar, walked from
// lower_bound for the same calls.
void BM_CalDiasHab_Floor(benchmark::State& state)
{
    CalendarCompany& c = company(16);
    struct Day {
        double date;
        bool working;
    };
    std::array<std::vector<Day>, kCalendars> calendars;
    for (std::vector<Day>& days : calendars) {
        for (double d = c.first; d <= c.last; ++d)
            days.push_back({d, workingDay(d)});
    }
    for (auto _ : state) {
        double sum = 0;
        for (const CalendarCompany::Call& call : c.calls) {
            const std::vector<Day>& days = calendars[static_cast<std::size_t>(call.group)];
            auto day = std::lower_bound(days.begin(), days.end(), call.from,
                                        [](const Day& d, double value) { return d.date < value; });
            double lastDay = 0;
            for (int counted = 0; counted < kDays && day != days.end(); ++day) {
                lastDay = day->date;
                counted += day->working ? 1 : 0;
            }
            sum += lastDay;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CalDiasHab_Floor)->Unit(benchmark::kMillisecond);

void BM_CalDiasHabSixteenYears(benchmark::State& state)
{
    callCalDiasHab(state, company(16));
    state.SetLabel("floor<=2");
}
BENCHMARK(BM_CalDiasHabSixteenYears)->Unit(benchmark::kMillisecond);

// The same calls over calendars of one year.
void BM_CalDiasHabSixteenYears_Floor(benchmark::State& state)
{
    callCalDiasHab(state, company(1));
}
BENCHMARK(BM_CalDiasHabSixteenYears_Floor)->Unit(benchmark::kMillisecond);

void BM_OpenGnCalen(benchmark::State& state)
{
    CalendarCompany& c = company(16);
    // The calls before leave a restriction to hand over; the open measured
    // is that of an unfiltered calendar.
    QCoreApplication::processEvents();
    c.module.QryGnCalen->setFiltered(false);
    for (auto _ : state) {
        CalendarCompany::open(*c.module.QryGnCalen);
        if (c.module.QryGnCalen->recordCount() !=
            kCalendars * static_cast<int>(c.last - c.first + 1))
            fail(QStringLiteral("QryGnCalen: %1 days").arg(c.module.QryGnCalen->recordCount()));
    }
    // Half a second is about eight times what the bare query takes here.
    state.SetLabel("floor<=8");
}
BENCHMARK(BM_OpenGnCalen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenGnCalen_Floor(benchmark::State& state)
{
    CalendarCompany& c = company(16);
    QSqlDatabase db = c.openDirect();
    const QString name = db.connectionName();
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(kCalendarStatement);
        for (auto _ : state) {
            query.bindValue(QStringLiteral(":PCODEMPR"), 1);
            if (!query.exec())
                fail(query.lastError().text());
            std::vector<std::array<QVariant, 5>> rows;
            while (query.next())
                rows.push_back({query.value(0), query.value(1), query.value(2), query.value(3),
                                query.value(4)});
            benchmark::DoNotOptimize(rows);
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}
BENCHMARK(BM_OpenGnCalen_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CalDiasHabThenFilter(benchmark::State& state)
{
    CalendarCompany& c = company(16);
    std::size_t i = 0;
    for (auto _ : state) {
        const CalendarCompany::Call& call = c.calls[i++ % c.calls.size()];
        c.employees.moveTo(call.group);
        rtl::DateTime lastDay = 0;
        c.module.CalDiasHab(c.employees, call.from, kDays, lastDay);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(lastDay);
    }
    c.module.QryGnCalen->setFiltered(false);
}
BENCHMARK(BM_CalDiasHabThenFilter)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv, [] { g_companies.clear(); });
}
