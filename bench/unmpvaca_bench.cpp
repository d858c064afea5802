// The vacation form's two long jobs on the demo data of morvat-seed (one
// company), driven as a clerk drives them, against the plainest code that
// does the same database work, in the same run:
//  - candidate loading (the query by example that opens the active
//    contracts, whose opening loads the work table) of 10,000 and 100,000
//    contracts on SQLite, against running the same queries per contract
//    with prepared QSqlQuery statements and keeping the rows in a
//    std::vector (floor<=3; linear<=12 from 10,000 to 100,000). Memory
//    counters: peak_MB, the process's peak resident memory so far (run one
//    size alone with --benchmark_filter to read that size's peak); heap_MB,
//    the heap in use after the load; open_rss_MB and open_heap_MB, resident
//    memory and heap in use when the contracts have arrived, before the
//    load starts;
//  - the processing run (the accept button) of 10,000 marked rows on SQLite
//    and, when MORVAT_PG_URI names a server, on PostgreSQL, against
//    computing the same last days over the same calendars and inserting the
//    same NM_PROVA rows directly, one transaction per row (floor<=3). The
//    floor's rows are checked to be the form's.
// per_item is the time per contract (loading) or per marked row (run); the
// CSV output needs every counter to be named by the first benchmark.
// Each database is seeded once per process into a temporary directory (or a
// PostgreSQL database of its own, dropped at the end); the processing runs
// put back the seeded vacation balances before every run, outside the
// measured time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "db/Qbe.h"
#include "direct/ConnectionSpec.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "remote/ServerRegistry.h"
#include "rtl/DateTime.h"
#include "rtl/Variant.h"
#include "support/SeedRunner.h"
#include "vcl/Application.h"
#include "vcl/BitButton.h"
#include "vcl/ScriptedDialogs.h"

using DNmPvaca::TDtmNmPvaca;
using UGnLibre::TDtmGnLibre;
using UNmPvaca::TFrmNmPvaca;

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kCompany = 1;
constexpr int kMarked = 10000;
// Rows of one employee are marked with first days this far apart, so that
// the server finds no overlap between them.
constexpr double kDaysBetweenMarks = 120;
constexpr int kMarksPerEmployee = 2;

[[noreturn]] void fail(const QString& what)
{
    std::cerr << "unmpvaca_bench: " << what.toStdString() << '\n';
    std::abort();
}

// "Today" for the form: the day after the demo data's as-of day.
rtl::DateTime today()
{
    return rtl::EncodeDate(2025, 7, 1) + 10.0 / 24;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Resident memory now.
double residentMegabytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

// Heap memory in use now (what the loaded datasets hold, without the
// allocator's free blocks).
double heapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        fail(query.lastError().text() + u' ' + statement);
    return query;
}

void exec(QSqlQuery& query)
{
    if (!query.exec())
        fail(query.lastError().text() + u' ' + query.lastQuery());
}

void exec(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        fail(query.lastError().text() + u' ' + statement);
}

enum class Engine { Sqlite, PostgreSql };

// A demo database of one company written by morvat-seed: a SQLite file in a
// temporary directory, or a PostgreSQL database of its own on the server of
// MORVAT_PG_URI.
class Demo {
public:
    Demo(Engine engine, int contracts) : m_engine(engine)
    {
        QStringList environment;
        if (engine == Engine::Sqlite) {
            m_alias = m_dir.filePath(u"demo.sqlite"_s);
        } else {
            const QUrl server(qEnvironmentVariable("MORVAT_PG_URI"));
            m_database = u"bench_"_s + QUuid::createUuid().toString(QUuid::Id128);
            onServer(u"CREATE DATABASE "_s + m_database);
            QUrl url = server;
            url.setPath(u'/' + m_database);
            url.setPassword(QString());
            m_alias = url.toString();
            m_user = server.userName();
            m_password = server.password();
            environment << u"PGPASSWORD="_s + m_password;
        }
        QString output;
        if (morvat::testing::runSeed({u"--db"_s, m_alias, u"--companies"_s, u"1"_s,
                                      u"--contracts"_s, QString::number(contracts)},
                                     environment, &output) != 0)
            fail(u"morvat-seed: "_s + output);
    }

    ~Demo()
    {
        for (const auto& [name, connection] : m_connections) {
            QSqlDatabase::database(connection, false).close();
            QSqlDatabase::removeDatabase(connection);
        }
        if (!m_database.isEmpty())
            onServer(u"DROP DATABASE IF EXISTS "_s + m_database + u" WITH (FORCE)"_s);
    }

    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    Engine engine() const { return m_engine; }
    const QString& alias() const { return m_alias; }
    const QString& user() const { return m_user; }
    const QString& password() const { return m_password; }

    // A connection of the benchmark's own to this database, one per `name`,
    // opened on first use.
    QSqlDatabase open(const QString& name)
    {
        QString& connection = m_connections[name];
        if (connection.isEmpty())
            connection = direct::ConnectionSpec::parse(m_alias, {}, m_user, m_password)
                             .open(name)
                             .connectionName();
        return QSqlDatabase::database(connection);
    }

private:
    static void onServer(const QString& statement)
    {
        const QUrl url(qEnvironmentVariable("MORVAT_PG_URI"));
        const QString name = u"bench-admin"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setUserName(url.userName());
            db.setPassword(url.password());
            db.setDatabaseName(url.path().mid(1));
            if (!db.open())
                fail(db.lastError().text());
            exec(db, statement);
        }
        QSqlDatabase::removeDatabase(name);
    }

    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_alias;
    QString m_user;
    QString m_password;
    QString m_database;
    std::map<QString, QString> m_connections;  // name -> connection name
};

// Everything the benchmarks keep between them, released by main() in this
// order while the QApplication still exists.
std::map<std::pair<Engine, int>, std::unique_ptr<Demo>> g_demos;

Demo& demo(Engine engine, int contracts)
{
    std::unique_ptr<Demo>& entry = g_demos[{engine, contracts}];
    if (!entry)
        entry = std::make_unique<Demo>(engine, contracts);
    return *entry;
}

// The vacation form as the host makes it (both data modules, then the form,
// in one application object, the session's company preselected) over a demo
// database, with scripted dialogs and the clock pinned to today().
class VacationForm {
public:
    explicit VacationForm(Demo& demo) : m_demo(demo)
    {
        if (!remote::ServerRegistry::global().contains(
                appserver::MNmPvacaServer::kServerName.toString()))
            appserver::MNmPvacaServer::registerIn(remote::ServerRegistry::global());
        using namespace OMvGnProceOP;
        gStProtocolo = u"local"_s;
        gStAliasCnx = demo.alias();
        gStParSrv.clear();
        gStParUsu = demo.user().isEmpty() ? u"clerk"_s : demo.user();
        gStParPas = demo.password();
        gStParEmp = QString::number(kCompany);
        gStServerGUID = appserver::MNmPvacaServer::kServerGuid.toString();
        gStServerName = appserver::MNmPvacaServer::kServerName.toString();
        m_library = m_application.create<TDtmGnLibre>();
        m_vacation = m_application.create<TDtmNmPvaca>();
        m_library->setClock([] { return today(); });
        m_form = OMvGnProceOP::TFrmFormaProcesos::Create<TFrmNmPvaca>(m_application);
    }

    Demo& demo() const { return m_demo; }
    db::ClientDataSet& table() const { return *m_vacation->TblVacaEmpl; }
    TDtmNmPvaca& vacation() const { return *m_vacation; }

    // The query by example on the company's contracts, which loads them.
    void load()
    {
        db::QbeCondition company;
        company.field = u"cod_empr"_s;
        company.op = db::QbeOperator::Equal;
        company.value = rtl::Variant(QString::number(kCompany));
        m_dialogs.clearCalls();
        m_dialogs.queueConditions({company});
        m_form->MvDBQbe1->click();
        expectLast(u"Proceso de Cargue Terminado"_s);
    }

    // The accept button.
    void run()
    {
        m_dialogs.clearCalls();
        m_form->BitBtnAcepta->click();
        expectLast(u"Proceso Terminado Exitosamente."_s);
    }

private:
    void expectLast(const QString& text) const
    {
        const QList<vcl::DialogCall>& calls = m_dialogs.calls();
        if (calls.isEmpty() || !calls.back().text.contains(text))
            fail(u"the form ended with "_s +
                 (calls.isEmpty() ? u"no dialog"_s : calls.back().text));
    }

    Demo& m_demo;
    vcl::ScriptedDialogs m_dialogs;
    vcl::ScopedDialogs m_scoped{m_dialogs};
    vcl::Application m_application;
    TDtmGnLibre* m_library = nullptr;
    TDtmNmPvaca* m_vacation = nullptr;
    TFrmNmPvaca* m_form = nullptr;
};

// One form at a time (the host has one application object); made anew for
// another database.
std::unique_ptr<VacationForm> g_form;

VacationForm& form(Demo& demo)
{
    if (!g_form || &g_form->demo() != &demo) {
        g_form.reset();
        g_form = std::make_unique<VacationForm>(demo);
    }
    return *g_form;
}

// ---------------------------------------------------------------------------
// Candidate loading

// Work-table rows loaded by the form, per number of contracts, for the floor
// to check its own against.
std::map<int, int> g_loadedRows;

void BM_CargueRegistros(benchmark::State& state)
{
    const int contracts = static_cast<int>(state.range(0));
    VacationForm& vacation = form(demo(Engine::Sqlite, contracts));
    // The memory when the contracts have arrived, before the load starts.
    double heapAtOpen = 0;
    double residentAtOpen = 0;
    db::ClientDataSet& contratos = *vacation.vacation().QryNmPvaca;
    const auto afterOpen = contratos.afterOpen;
    contratos.afterOpen = [&](db::DataSet& dataSet) {
        heapAtOpen = heapMegabytes();
        residentAtOpen = residentMegabytes();
        afterOpen(dataSet);
    };
    for (auto _ : state)
        vacation.load();
    contratos.afterOpen = afterOpen;
    state.counters["open_heap_MB"] = heapAtOpen;
    state.counters["open_rss_MB"] = residentAtOpen;

    g_loadedRows[contracts] = vacation.table().recordCount();
    state.counters["rows"] = vacation.table().recordCount();
    state.counters["per_item"] = benchmark::Counter(
        static_cast<double>(contracts),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["heap_MB"] = heapMegabytes();
    state.SetLabel("floor<=3 linear<=12");
}
BENCHMARK(BM_CargueRegistros)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A work-table row as the floor keeps it.
struct Candidate {
    double secEmpl;
    QString estVaca;
    double fecDesd;
    double fecHast;
    double codEmpl;
    QString nomEmpl;
    QString apeEmpl;
    QString nroCont;
    double perDisf;
    double diaPend;
    double secApla;
    QVariant tipDias;
};

// The load's statements, each prepared once, with the same values per
// contract; the highest sequence per causation dates is bound instead of
// being written into the text.
class LoadFloor {
public:
    explicit LoadFloor(const QSqlDatabase& db)
        : m_contracts(prepared(db,
                               u"SELECT COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, SUE_BASI, "
                               u"TIP_CONT, TIP_SALA, FEC_INGR, COD_CCOS, COD_CARG, COD_TNOM, "
                               u"COD_GPRO, COD_CENP, FEC_RESO, COD_ARBO, IDE_ARBO, COD_NIV1, "
                               u"COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, "
                               u"RMT_NIVE FROM NM_CONTR WHERE IND_ACTI = 'A' AND COD_EMPR = ?"_s)),
          m_names(prepared(
              db,
              u"SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = ? AND COD_EMPL = ?"_s)),
          m_deferred(prepared(db,
                              u"SELECT SEC_EMPL, MAX(SEC_APLA) SEC_APLA FROM NM_APLVA WHERE "
                              u"COD_EMPR = ? AND COD_EMPL = ? AND (DIA_APLA - DIA_TOMA) > 0 "
                              u"GROUP BY SEC_EMPL"_s)),
          m_deferral(
              prepared(db,
                       u"SELECT A.SEC_EMPL, B.PER_DISF, A.DIA_APLA, A.DIA_TOMA, A.SEC_APLA, "
                       u"(A.DIA_APLA-A.DIA_TOMA) DIA_PEND, B.FEC_CAU1, B.FEC_CAU2, A.TIP_INTE, "
                       u"A.TIP_DIAS FROM NM_APLVA A, NM_VACAC B WHERE A.COD_EMPR = B.COD_EMPR AND "
                       u"A.COD_EMPL = B.COD_EMPL AND A.NRO_CONT = B.NRO_CONT AND A.SEC_EMPL = "
                       u"B.SEC_EMPL AND A.COD_EMPR = ? AND A.COD_EMPL = ? AND A.SEC_EMPL = ? AND "
                       u"A.SEC_APLA = ?"_s)),
          m_periods(prepared(db,
                             u"SELECT COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, FEC_CAU1, "
                             u"FEC_CAU2, (DIA_ACUM - DIA_TOMT) DIA_PEND, DIA_TOMD, FEC_DIS1, "
                             u"FEC_DIS2 FROM NM_VACAC WHERE COD_EMPR = ? AND COD_EMPL = ? AND "
                             u"(DIA_ACUM - DIA_TOMT) >= 0"_s)),
          m_latestOfDates(prepared(db,
                                   u"SELECT MAX(SEC_EMPL) AS SEC_EMPL FROM NM_VACAC WHERE "
                                   u"COD_EMPR = ? AND COD_EMPL = ? AND (DIA_ACUM - DIA_TOMT) "
                                   u">= 0 AND FEC_CAU1 = ? AND FEC_CAU2 = ?"_s)),
          m_lastEnd(prepared(db,
                             u"SELECT FEC_CAU2, PER_DISF FROM NM_VACAC WHERE COD_EMPR = ? "
                             u"AND COD_EMPL = ? ORDER BY FEC_CAU2 DESC"_s)),
          m_highest(prepared(db,
                             u"SELECT MAX(SEC_EMPL) SEC_EMPL FROM NM_VACAC WHERE COD_EMPR = "
                             u"? AND COD_EMPL = ?"_s))
    {
    }

    std::vector<Candidate> load()
    {
        struct Contract {
            double codEmpl;
            QString nroCont;
        };
        std::vector<Contract> contracts;
        m_contracts.addBindValue(kCompany);
        exec(m_contracts);
        while (m_contracts.next())
            contracts.push_back({m_contracts.value(1).toDouble(), m_contracts.value(2).toString()});
        m_contracts.finish();

        std::vector<Candidate> rows;
        const int thisYear = rtl::DecodeDate(today()).year;
        const double day = std::floor(today());
        benchmark::DoNotOptimize(day);
        for (const Contract& contract : contracts) {
            const double employee = contract.codEmpl;
            bind(m_names, {kCompany, employee});
            QString nomEmpl;
            QString apeEmpl;
            if (m_names.next()) {
                nomEmpl = m_names.value(0).toString().left(25);
                apeEmpl = m_names.value(1).toString().left(25);
            }
            m_names.finish();
            Candidate base{0, {}, 0, 0, employee, nomEmpl, apeEmpl, contract.nroCont, 0, 0, 0, {}};

            bind(m_deferred, {kCompany, employee});
            bool failed = false;
            while (!failed && m_deferred.next()) {
                const QVariant secEmpl = m_deferred.value(0);
                const QVariant secApla = m_deferred.value(1);
                bind(m_deferral, {kCompany, employee, secEmpl, secApla});
                if (!m_deferral.next() || m_deferral.value(8).toString().isEmpty()) {
                    failed = true;  // the form logs the contract and goes on
                } else {
                    Candidate row = base;
                    row.secEmpl = m_deferral.value(0).toDouble();
                    row.estVaca = m_deferral.value(8).toString();
                    row.fecDesd = m_deferral.value(6).toDouble();
                    row.fecHast = m_deferral.value(7).toDouble();
                    row.perDisf = m_deferral.value(1).toDouble();
                    row.diaPend = m_deferral.value(5).toDouble();
                    row.secApla = secApla.toDouble();
                    row.tipDias = m_deferral.value(9);
                    rows.push_back(std::move(row));
                }
                m_deferral.finish();
            }
            m_deferred.finish();
            if (failed)
                continue;

            bind(m_periods, {kCompany, employee});
            while (m_periods.next()) {
                const QVariant from = m_periods.value(4);
                const QVariant to = m_periods.value(5);
                bind(m_latestOfDates, {kCompany, employee, from, to});
                const int latest = m_latestOfDates.next() ? m_latestOfDates.value(0).toInt() : 0;
                m_latestOfDates.finish();
                const double pending = m_periods.value(6).toDouble();
                if (m_periods.value(2).toInt() != latest || std::nearbyint(pending) < 1)
                    continue;
                Candidate row = base;
                row.secEmpl = m_periods.value(2).toDouble();
                row.estVaca = u"C"_s;
                row.fecDesd = from.toDouble();
                row.fecHast = to.toDouble();
                row.perDisf = m_periods.value(3).toDouble();
                row.diaPend = pending;
                row.tipDias = u"N"_s;
                rows.push_back(std::move(row));
            }
            m_periods.finish();

            bind(m_lastEnd, {kCompany, employee});
            if (m_lastEnd.next()) {
                double end = m_lastEnd.value(0).toDouble();
                const double perDisf = m_lastEnd.value(1).toDouble() + 1;
                while (rtl::DecodeDate(end).year < thisYear) {
                    bind(m_highest, {kCompany, employee});
                    const double highest = m_highest.next() ? m_highest.value(0).toDouble() : 0;
                    m_highest.finish();
                    const double from = end + 1;
                    const rtl::DateParts parts = rtl::DecodeDate(from);
                    const int year = parts.year + 1;
                    const double to =
                        rtl::EncodeDate(
                            year, parts.month,
                            std::min<int>(parts.day, rtl::DaysInMonth(year, parts.month))) -
                        1;
                    Candidate row = base;
                    row.secEmpl = highest + 1;
                    row.estVaca = u"C"_s;
                    row.fecDesd = from;
                    row.fecHast = to;
                    row.perDisf = perDisf;
                    row.diaPend = 15;
                    rows.push_back(std::move(row));
                    end = to;
                }
            }
            m_lastEnd.finish();
        }
        return rows;
    }

private:
    static void bind(QSqlQuery& query, const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        exec(query);
    }

    QSqlQuery m_contracts;
    QSqlQuery m_names;
    QSqlQuery m_deferred;
    QSqlQuery m_deferral;
    QSqlQuery m_periods;
    QSqlQuery m_latestOfDates;
    QSqlQuery m_lastEnd;
    QSqlQuery m_highest;
};

void BM_CargueRegistros_Floor(benchmark::State& state)
{
    const int contracts = static_cast<int>(state.range(0));
    Demo& database = demo(Engine::Sqlite, contracts);
    LoadFloor floor(database.open(u"load-floor-%1"_s.arg(contracts)));
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<Candidate> loaded = floor.load();
        rows = loaded.size();
        benchmark::DoNotOptimize(loaded);
    }
    const auto formRows = g_loadedRows.find(contracts);
    if (formRows != g_loadedRows.end() && formRows->second != static_cast<int>(rows))
        fail(u"the floor loaded %1 rows, the form %2"_s.arg(rows).arg(formRows->second));
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["per_item"] = benchmark::Counter(
        static_cast<double>(contracts),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CargueRegistros_Floor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Processing run

// A marked work-table row, as the floor reads it.
struct Marked {
    double codEmpl;
    QString nroCont;
    double secEmpl;
    double secApla;
    QString estVaca;
    double perDisf;
    double fecDesd;
    double fecHast;
    double diaPend;
    double fecIndi;
    double fecPago;
    QString tipDias;
};

// The 10,000-contract form loaded once and kMarked rows marked: rows of
// accrued periods and deferrals with at least one pending day, one period
// or deferral once (two contracts of an employee offer the same ones), at
// most kMarksPerEmployee per employee with first days kDaysBetweenMarks
// apart. Also a copy of the seeded balances that every run starts from.
class MarkedRun {
public:
    explicit MarkedRun(Demo& database) : m_form(form(database))
    {
        m_form.load();
        db::ClientDataSet& table = m_form.table();
        const auto field = [&table](const char* name) {
            return table.fieldByName(QString::fromLatin1(name));
        };
        // The group of an employee is that of his first contract, active
        // ones first, as the run reads it; a group without a vacation
        // calendar would stop the run.
        const QSqlDatabase db = m_form.demo().open(u"reset"_s);
        std::set<double> scheduled;
        {
            QSqlQuery groups = prepared(
                db,
                u"SELECT C.COD_EMPL, G.CAL_VACA FROM NM_CONTR C LEFT JOIN NM_GPROT G ON "
                u"G.COD_EMPR = C.COD_EMPR AND G.COD_GPRO = C.COD_GPRO WHERE C.COD_EMPR = ? "
                u"ORDER BY C.COD_EMPL, CASE WHEN C.IND_ACTI = 'A' THEN 0 ELSE 1 END, "
                u"C.NRO_CONT"_s);
            groups.addBindValue(kCompany);
            exec(groups);
            std::set<double> seen;
            while (groups.next()) {
                const double employee = groups.value(0).toDouble();
                if (seen.insert(employee).second && !groups.value(1).isNull())
                    scheduled.insert(employee);
            }
        }
        std::map<double, int> perEmployee;
        std::set<std::tuple<double, double, double>> taken;
        for (table.first(); !table.eof() && static_cast<int>(m_rows.size()) < kMarked;
             table.next()) {
            const bool projected = field("TIP_DIAS")->isNull();
            const double codEmpl = field("COD_EMPL")->asFloat();
            const double secEmpl = field("SEC_EMPL")->asFloat();
            const double secApla = field("SEC_APLA")->asFloat();
            if (projected || !scheduled.contains(codEmpl) || field("DIA_PEND")->asFloat() < 1 ||
                perEmployee[codEmpl] >= kMarksPerEmployee ||
                !taken.insert({codEmpl, secEmpl, secApla}).second)
                continue;
            const double first = std::floor(today()) + kDaysBetweenMarks * perEmployee[codEmpl]++;
            table.edit();
            field("PRO_CESA")->setAsString(u"S"_s);
            field("FEC_INDI")->setAsDateTime(first);
            table.post();
            m_rows.push_back({codEmpl, field("NRO_CONT")->asString(), secEmpl, secApla,
                              field("EST_VACA")->asString(), field("PER_DISF")->asFloat(),
                              field("FEC_DESD")->asDateTime(), field("FEC_HAST")->asDateTime(),
                              field("DIA_PEND")->asFloat(), first, field("FEC_PAGO")->asDateTime(),
                              field("TIP_DIAS")->asString()});
        }
        if (static_cast<int>(m_rows.size()) < kMarked)
            fail(u"only %1 rows to mark"_s.arg(m_rows.size()));

        exec(db, u"CREATE TABLE BENCH_NM_VACAC AS SELECT * FROM NM_VACAC"_s);
        exec(db, u"CREATE TABLE BENCH_NM_APLVA AS SELECT * FROM NM_APLVA"_s);
    }

    VacationForm& vacationForm() { return m_form; }
    const std::vector<Marked>& rows() const { return m_rows; }

    // The database as seeded: no scheduled vacation, the seeded balances.
    void reset()
    {
        QSqlDatabase db = m_form.demo().open(u"reset"_s);
        if (!db.transaction())
            fail(db.lastError().text());
        exec(db, u"DELETE FROM NM_PROVA"_s);
        exec(db, u"DELETE FROM NM_APLVA"_s);
        exec(db, u"DELETE FROM NM_VACAC"_s);
        exec(db, u"INSERT INTO NM_VACAC SELECT * FROM BENCH_NM_VACAC"_s);
        exec(db, u"INSERT INTO NM_APLVA SELECT * FROM BENCH_NM_APLVA"_s);
        if (!db.commit())
            fail(db.lastError().text());
    }

    // NM_PROVA as text, one line a row, without the time of the insertion.
    QStringList stored()
    {
        QSqlQuery query(m_form.demo().open(u"reset"_s));
        query.setForwardOnly(true);
        if (!query.exec(
                u"SELECT * FROM NM_PROVA ORDER BY COD_EMPR, COD_EMPL, SEC_EMPL, SEC_APLA"_s))
            fail(query.lastError().text());
        QStringList rows;
        while (query.next()) {
            const QSqlRecord record = query.record();
            QStringList values;
            for (int i = 0; i < record.count(); ++i) {
                if (record.fieldName(i).compare(u"ACT_HORA"_s, Qt::CaseInsensitive) != 0)
                    values << (record.isNull(i) ? u"<null>"_s : record.value(i).toString());
            }
            rows << values.join(u'|');
        }
        return rows;
    }

    // What the form's last run stored, for the floor to compare.
    QStringList formStored;

private:
    VacationForm& m_form;
    std::vector<Marked> m_rows;
};

std::unique_ptr<MarkedRun> g_marked;
Engine g_markedEngine = Engine::Sqlite;

MarkedRun& markedRun(Engine engine)
{
    if (!g_marked || g_markedEngine != engine) {
        g_marked.reset();
        g_marked = std::make_unique<MarkedRun>(demo(engine, 10000));
        g_markedEngine = engine;
    }
    return *g_marked;
}

void BM_Procesar(benchmark::State& state, Engine engine)
{
    MarkedRun& marked = markedRun(engine);
    for (auto _ : state) {
        state.PauseTiming();
        marked.reset();
        state.ResumeTiming();
        marked.vacationForm().run();
    }
    marked.formStored = marked.stored();
    if (marked.formStored.size() != kMarked)
        fail(u"the form stored %1 of %2 rows"_s.arg(marked.formStored.size()).arg(kMarked));
    state.counters["per_item"] = benchmark::Counter(
        kMarked, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel("floor<=3");
}
BENCHMARK_CAPTURE(BM_Procesar, sqlite, Engine::Sqlite)->Unit(benchmark::kMillisecond);

// A calendar day as the floor keeps it.
struct Day {
    double date;
    bool working;
};

void BM_Procesar_Floor(benchmark::State& state, Engine engine)
{
    MarkedRun& marked = markedRun(engine);
    const QSqlDatabase db = marked.vacationForm().demo().open(u"run-floor"_s);

    // What the form reads when the company is selected: groups, calendars
    // and the contract parameters.
    std::map<double, std::vector<Day>> calendars;
    std::map<double, double> groupCalendar;
    double vacationType = 0;
    {
        QSqlQuery days = prepared(db,
                                  u"SELECT COD_TIPC, FEC_CALE, TIP_DIAS, IND_LABO FROM "
                                  u"GN_CALEN WHERE COD_EMPR = ? ORDER BY COD_TIPC, FEC_CALE"_s);
        days.addBindValue(kCompany);
        exec(days);
        while (days.next()) {
            calendars[days.value(0).toDouble()].push_back(
                {days.value(1).toDouble(),
                 days.value(2).toString() == u"H" && days.value(3).toString() == u"S"});
        }
        QSqlQuery groups =
            prepared(db, u"SELECT COD_GPRO, CAL_VACA FROM NM_GPROT WHERE COD_EMPR = ?"_s);
        groups.addBindValue(kCompany);
        exec(groups);
        while (groups.next()) {
            if (!groups.value(1).isNull())
                groupCalendar[groups.value(0).toDouble()] = groups.value(1).toDouble();
        }
        QSqlQuery parameters = prepared(db, u"SELECT COD_VACT FROM NM_PARCO WHERE COD_EMPR = ?"_s);
        parameters.addBindValue(kCompany);
        exec(parameters);
        if (parameters.next())
            vacationType = parameters.value(0).toDouble();
    }

    QSqlQuery employee = prepared(
        db,
        u"SELECT C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, C.NRO_CONT, C.COD_GPRO, E.COD_INTE FROM "
        u"NM_CONTR C LEFT JOIN BI_EMPLE E ON E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = "
        u"C.COD_EMPL WHERE C.COD_EMPR = ? AND C.COD_EMPL = ? ORDER BY CASE WHEN C.IND_ACTI = "
        u"'A' THEN 0 ELSE 1 END, C.NRO_CONT"_s);
    QSqlQuery contract = prepared(
        db,
        u"SELECT COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO, COD_ARBO, "
        u"IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, "
        u"RMT_NIVE FROM NM_CONTR WHERE COD_EMPR = ? AND COD_EMPL = ? AND NRO_CONT = RTRIM(?)"_s);
    QSqlQuery insert = prepared(
        db,
        u"INSERT INTO NM_PROVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, SEC_APLA, EST_VACA, "
        u"PER_DISF, FEC_DESD, FEC_HAST, FEC_INDI, FEC_FIDI, DIA_DISF, FEC_PAGO, COD_VACT, "
        u"TIP_DIAS, COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO, COD_ARBO, "
        u"IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, "
        u"RMT_NIVE, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        u"?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'A')"_s);
    const QString user = OMvGnProceOP::gStCodiUsua;
    QSqlDatabase writer = db;

    for (auto _ : state) {
        state.PauseTiming();
        marked.reset();
        state.ResumeTiming();
        for (const Marked& row : marked.rows()) {
            employee.bindValue(0, kCompany);
            employee.bindValue(1, row.codEmpl);
            exec(employee);
            const double group = employee.next() ? employee.value(4).toDouble() : 0;
            employee.finish();
            contract.bindValue(0, kCompany);
            contract.bindValue(1, row.codEmpl);
            contract.bindValue(2, row.nroCont);
            exec(contract);
            if (!contract.next())
                fail(u"no contract "_s + row.nroCont);
            QVariantList organisation;
            for (int i = 0; i < 16; ++i)
                organisation << contract.value(i);
            contract.finish();

            const std::vector<Day>& days = calendars.at(groupCalendar.at(group));
            auto day = std::lower_bound(days.begin(), days.end(), row.fecIndi,
                                        [](const Day& d, double value) { return d.date < value; });
            double lastDay = 0;
            const double wanted = std::trunc(row.diaPend);
            for (double counted = 0; counted < wanted && day != days.end(); ++day) {
                lastDay = day->date;
                counted += day->working ? 1 : 0;
            }

            const bool period = row.estVaca == u"C";
            const QVariantList values{
                kCompany,
                row.codEmpl,
                row.nroCont,
                row.secEmpl,
                row.secApla,
                row.estVaca,
                row.perDisf,
                row.fecDesd,
                row.fecHast,
                row.fecIndi,
                lastDay,
                row.diaPend,
                period ? QVariant(row.fecPago) : QVariant(),
                vacationType,
                period || row.tipDias.isEmpty() ? QVariant() : QVariant(row.tipDias)};
            for (int i = 0; i < values.size(); ++i)
                insert.bindValue(i, values[i]);
            for (int i = 0; i < organisation.size(); ++i)
                insert.bindValue(static_cast<int>(values.size()) + i, organisation[i]);
            insert.bindValue(31, user);
            insert.bindValue(32, rtl::Now());
            if (!writer.transaction())
                fail(writer.lastError().text());
            exec(insert);
            if (!writer.commit())
                fail(writer.lastError().text());
        }
    }
    const QStringList stored = marked.stored();
    if (stored != marked.formStored) {
        for (qsizetype i = 0; i < std::min(stored.size(), marked.formStored.size()); ++i) {
            if (stored[i] != marked.formStored[i])
                fail(u"the floor stored\n  "_s + stored[i] + u"\nthe form\n  "_s +
                     marked.formStored[i]);
        }
        fail(u"the floor stored %1 rows, the form %2"_s.arg(stored.size())
                 .arg(marked.formStored.size()));
    }
    state.counters["per_item"] = benchmark::Counter(
        kMarked, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_Procesar_Floor, sqlite, Engine::Sqlite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // PostgreSQL only when a server is named.
    if (!qEnvironmentVariableIsEmpty("MORVAT_PG_URI")) {
        benchmark::RegisterBenchmark("BM_Procesar/postgresql", [](benchmark::State& state) {
            BM_Procesar(state, Engine::PostgreSql);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Procesar_Floor/postgresql", [](benchmark::State& state) {
            BM_Procesar_Floor(state, Engine::PostgreSql);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_marked.reset();
    g_form.reset();
    g_demos.clear();
    return 0;
}
