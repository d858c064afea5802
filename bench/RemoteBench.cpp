// The application server against the engine it runs on, in the same run:
//  - a provider round trip through the client's connection (parameters by
//    name, bound statement, catalogue-typed packet) against the same
//    statement prepared and run with QSqlQuery, on SQLite;
//  - 10,000 "InsertarNmProva" calls, each checking its payload and storing in
//    its own transaction, against 10,000 plain single-row inserts of the same
//    rows, each in its own transaction; on SQLite, and on PostgreSQL when
//    MORVAT_PG_URI is set. rows/s is the counter; the ratio is reported, not
//    limited.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "BenchMain.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Schema.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "direct/ConnectionSpec.h"
#include "remote/Connection.h"
#include "remote/ServerRegistry.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace {

// Sets the number of employees filled, payloads built and rows inserted alike: call i works on
// employee i, so these must stay equal.
constexpr int kCalls = 10000;

// Aborts the whole run, so a failed statement cannot end up as a plausible figure.
[[noreturn]] void fail(const QString& what)
{
    std::cerr << what.toStdString() << '\n';
    std::abort();
}

// For prepared queries whose values are already bound. Executing also resets the position used by
// addBindValue, so a caller can bind the next row from the first placeholder again.
void run(QSqlQuery& query)
{
    if (!query.exec())
        fail(query.lastError().text() + u' ' + query.lastQuery());
}

// For one-off statements, transaction control included. The query lives only for the call and
// leaves no open statement behind on the connection.
void run(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        fail(query.lastError().text() + u' ' + statement);
}

// Every benchmark here gives the counter rows/s: the CSV output takes its
// columns from the first benchmark and refuses a counter it has not seen.
// A round trip reads one employee's row.
void countRows(benchmark::State& state)
{
    // The 1 is multiplied by the iterations and divided by the measured time: 1,000 iterations in
    // 0.5 s give 2,000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- provider round trip ------------------------------------------------------

// A seeded SQLite file, a connection to its server and the employees to ask for.
class ProviderFixture {
public:
    // Seeds through a connection of its own and closes it before the server is registered and the
    // session is given the path of the file.
    ProviderFixture()
    {
        m_path = m_dir.filePath(QStringLiteral("providers.sqlite"));
        {
            QSqlDatabase db = direct::ConnectionSpec::parse(m_path).open(QStringLiteral("seed"));
            appserver::SeedOptions options;
            options.contracts = 2000;
            appserver::Seeder(options).run(db);
            QSqlQuery query(db);
            // Only company 1 is listed, because both round trip benchmarks ask with company code
            // 1.
            query.exec(QStringLiteral(
                "SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL"));
            while (query.next())
                employees.push_back(query.value(0).toDouble());
            // The name is read while the handle is still valid. The handle is then cleared,
            // because removeDatabase expects no handle to the connection to be left.
            const QString name = db.connectionName();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
        appserver::MNmPvacaServer::registerIn(m_registry);
        connection.setServerName(appserver::MNmPvacaServer::kServerName.toString());
        connection.setSession({QStringLiteral("local"), m_path});
    }

    // Opens a new connection to the seeded file. The caller has to close and remove it.
    QSqlDatabase openDirect() const
    {
        return direct::ConnectionSpec::parse(m_path).open(QStringLiteral("floor"));
    }

    std::vector<double> employees;
    remote::Connection connection{nullptr, &m_registry};

private:
    QTemporaryDir m_dir;
    QString m_path;
    remote::ServerRegistry m_registry;
};

ProviderFixture& providers()
{
    // Built on first use, before the timed loop, and shared by the provider benchmark and its
    // floor, so the seeding is done once and both read the same data.
    static ProviderFixture fixture;
    return fixture;
}

void BM_ProviderRoundTrip(benchmark::State& state)
{
    ProviderFixture& f = providers();
    db::Params params;
    db::Param& company = params.createParam(db::FieldType::SmallInt, QStringLiteral("pcodempr"));
    db::Param& employee = params.createParam(db::FieldType::Float, QStringLiteral("pcodempl"));
    company.setAsSmallInt(1);
    std::size_t i = 0;
    for (auto _ : state) {
        // Walks through the employees and starts over: with three of them the order is 0, 1, 2, 0.
        // The list must not be empty, or the remainder would divide by zero. The floor follows the
        // same order.
        employee.setAsFloat(f.employees[i++ % f.employees.size()]);
        db::DataPacket packet = f.connection.getRecords(QStringLiteral("DtsPBiEmple"), params, {});
        // Keeps the compiler from dropping the result. The packet is destroyed inside the
        // iteration, so freeing it is timed, as freeing the rows is in the floor.
        benchmark::DoNotOptimize(packet);
    }
    countRows(state);
    state.SetLabel("floor<=3");
}
BENCHMARK(BM_ProviderRoundTrip);

void BM_ProviderRoundTrip_Floor(benchmark::State& state)
{
    ProviderFixture& f = providers();
    QSqlDatabase db = f.openDirect();
    const QString name = db.connectionName();
    {
        // The block destroys the query before its connection is closed and removed below.
        QSqlQuery query(db);
        // Rows are read once from first to last, so Qt need not cache them for moving back.
        query.setForwardOnly(true);
        // Prepared once outside the loop; each iteration only binds, executes and reads.
        query.prepare(
            QStringLiteral("SELECT \r\n  NOM_EMPL, APE_EMPL\r\nFROM \r\n  BI_EMPLE\r\nWHERE \r\n"
                           "  COD_EMPR = :PCODEMPR AND\r\n  COD_EMPL = :PCODEMPL\r\n"));
        std::size_t i = 0;
        for (auto _ : state) {
            query.bindValue(QStringLiteral(":PCODEMPR"), 1);
            query.bindValue(QStringLiteral(":PCODEMPL"), f.employees[i++ % f.employees.size()]);
            run(query);
            // Copies the values out of the query, so that the floor also ends with a result held
            // in memory.
            std::vector<std::array<QVariant, 2>> rows;
            while (query.next())
                rows.push_back({query.value(0), query.value(1)});
            benchmark::DoNotOptimize(rows);
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    countRows(state);
}
BENCHMARK(BM_ProviderRoundTrip_Floor);

// ---- 10,000 scheduled vacations -------------------------------------------------

// One database per measurement: company 1 with kCalls employees, each with
// one contract and one accrued period of 15 days to schedule, and a calendar
// of the days scheduled.
class ScheduleDatabase {
public:
    // m_schema is set before connect() is called, because connect() takes a non-empty schema name
    // to mean PostgreSQL and an empty one to mean the SQLite file.
    explicit ScheduleDatabase(bool postgreSql)
    {
        if (postgreSql) {
            // Id128 gives 32 hexadecimal digits without braces or hyphens. With the prefix that
            // makes a 34-character name that starts with a letter, needs no quotes in SQL and fits
            // PostgreSQL's limit of 63. A new name for each object keeps measurements apart on one
            // server.
            m_schema = QStringLiteral("b_") + QUuid::createUuid().toString(QUuid::Id128);
            m_admin = connect();
            run(m_admin, QStringLiteral("CREATE SCHEMA %1").arg(m_schema));
            run(m_admin, QStringLiteral("SET search_path TO %1").arg(m_schema));
        } else {
            m_admin = connect();
        }
        appserver::Schema().ensure(m_admin);
        fill();
    }
    // On PostgreSQL the schema is dropped with all it holds. On SQLite the name is empty and the
    // file goes with the temporary directory. Other users of the database must be finished by
    // then, so they are declared after this object or released explicitly.
    ~ScheduleDatabase()
    {
        if (!m_schema.isEmpty())
            run(m_admin, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
        release(m_admin);
    }
    // A copy would drop the same schema a second time.
    ScheduleDatabase(const ScheduleDatabase&) = delete;
    ScheduleDatabase& operator=(const ScheduleDatabase&) = delete;

    // A new connection to this database (and schema).
    QSqlDatabase connect() const
    {
        const QString uri = m_schema.isEmpty() ? m_dir.filePath(QStringLiteral("schedule.sqlite"))
                                               : qEnvironmentVariable("MORVAT_PG_URI");
        QSqlDatabase db = direct::ConnectionSpec::parse(uri).open(QStringLiteral("bench"));
        // search_path belongs to the session, so each new connection has to set it; otherwise
        // unqualified table names would not lead to this schema.
        if (!m_schema.isEmpty())
            run(db, QStringLiteral("SET search_path TO %1").arg(m_schema));
        return db;
    }
    // Clears the caller's handle as well, since it would otherwise still refer to the connection
    // being removed. The name comes from the handle, so callers need not know it.
    static void release(QSqlDatabase& db)
    {
        const QString name = db.connectionName();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // With 10,000 calls the codes run from 1000000 to 1009999 and the contracts from C-0 to
    // C-9999, so no two calls share an employee.
    static double employee(int i) { return 1000000.0 + i; }
    static QString contract(int i) { return QStringLiteral("C-%1").arg(i); }
    static constexpr double kFrom = 44743;  // 1 July 2022
    static constexpr double kTo = 45107;    // 30 June 2023
    // First and last day of the vacation, both included, on the same day count as the period
    // above: 45884 - 45873 + 1 = 12 days.
    static constexpr double kFirstDay = 45873;
    static constexpr double kLastDay = 45884;

private:
    void fill()
    {
        // One transaction around the whole fill avoids a commit for each of the more than 20,000
        // inserts.
        run(m_admin, QStringLiteral("BEGIN"));
        run(m_admin,
            QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR) VALUES "
                           "(1, 'EMP', 'EMPRESA', 1)"));
        // The code 140 appears again as the COD_VACT literal in rawInserts; the two have to stay
        // equal for the floor to insert the same rows.
        run(m_admin, QStringLiteral("INSERT INTO NM_PARCO (COD_EMPR, COD_VACT) VALUES (1, 140)"));
        run(m_admin,
            QStringLiteral("INSERT INTO NM_GPROT (COD_EMPR, COD_GPRO, CAL_VACA) VALUES (1, 1, 1)"));
        // The company's calendar spans the vacations' days.
        QSqlQuery days(m_admin);
        days.prepare(
            QStringLiteral("INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, "
                           "IND_LABO) VALUES (1, 1, ?, 'H', 'S')"));
        // Adds 12 rows. The days are whole numbers, which a double holds exactly, so the
        // comparison reliably includes the last one.
        for (double day = kFirstDay; day <= kLastDay; ++day) {
            days.addBindValue(day);
            run(days);
        }
        QSqlQuery contracts(m_admin);
        contracts.prepare(
            QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, "
                           "COD_CCOS, COD_GPRO, COD_NIV1, "
                           "RMT_NIVE) VALUES (1, ?, ?, 'A', 10, 1, 1, 70)"));
        // Each period has 15 days accrued and none taken, which covers the 10 days that the
        // payload asks for.
        QSqlQuery periods(m_admin);
        periods.prepare(
            QStringLiteral("INSERT INTO NM_VACAC (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, "
                           "PER_DISF, FEC_CAU1, FEC_CAU2, "
                           "DIA_ACUM, DIA_TOMT) VALUES (1, ?, ?, 1, 1, ?, ?, 15, 0)"));
        // Values are bound by position, so their order must follow the question marks. Contract
        // and period take the same employee and contract number from i.
        for (int i = 0; i < kCalls; ++i) {
            contracts.addBindValue(employee(i));
            contracts.addBindValue(contract(i));
            run(contracts);
            periods.addBindValue(employee(i));
            periods.addBindValue(contract(i));
            periods.addBindValue(kFrom);
            periods.addBindValue(kTo);
            run(periods);
        }
        // The measured work runs on other connections, which see these rows only once they are
        // committed.
        run(m_admin, QStringLiteral("COMMIT"));
    }

    // Declared first and so destroyed last, after the connection handle to the file inside it.
    QTemporaryDir m_dir;
    QString m_schema;
    QSqlDatabase m_admin;
};

rtl::Variant periodPayload(int i)
{
    // The values are told apart by position alone, so adding or moving one shifts the meaning of
    // those after it. Positions 0 to 2 hold company, employee and contract, 5 and 6 the accrued
    // period, 7 the 10 days, 8 and 9 the first and last day, and 11 the user. Some numbers are
    // passed as integers and others as doubles or dates.
    const std::array<rtl::Variant, 28> values = {
        rtl::Variant(1),
        rtl::Variant(ScheduleDatabase::employee(i)),
        rtl::Variant(ScheduleDatabase::contract(i)),
        rtl::Variant(1.0),
        rtl::Variant(1.0),
        rtl::Variant::FromDate(ScheduleDatabase::kFrom),
        rtl::Variant::FromDate(ScheduleDatabase::kTo),
        rtl::Variant(10.0),
        rtl::Variant::FromDate(ScheduleDatabase::kFirstDay),
        rtl::Variant::FromDate(ScheduleDatabase::kLastDay),
        rtl::Variant::FromDate(ScheduleDatabase::kFirstDay),
        rtl::Variant(QStringLiteral("BENCH")),
        rtl::Variant(10),
        rtl::Variant(QString()),
        rtl::Variant(0),
        rtl::Variant(1),
        rtl::Variant(0),
        rtl::Variant::FromDate(0),
        rtl::Variant(0),
        rtl::Variant(QString()),
        rtl::Variant(1),
        rtl::Variant(0),
        rtl::Variant(0),
        rtl::Variant(0),
        rtl::Variant(0),
        rtl::Variant(0),
        rtl::Variant(0),
        rtl::Variant(70)};
    // Both bounds are included, so 0 to 27 makes room for the 28 values.
    rtl::Variant payload = rtl::Variant::Array(0, 27);
    for (int k = 0; k < 28; ++k)
        payload.setAt(k, values[k]);
    return payload;
}

// Each measurement is one iteration over a fresh database, made and dropped
// outside the timed loop.
void insertarNmProva(benchmark::State& state, bool postgreSql)
{
    // The server is declared after the database and therefore destroyed before it, so it is gone
    // when the schema is dropped. It works on a connection of its own, not on the one that filled
    // the tables.
    ScheduleDatabase database(postgreSql);
    appserver::MNmPvacaServer server(database.connect());
    std::vector<rtl::Variant> payloads;
    // Payloads are built ahead so that their construction is not timed.
    for (int i = 0; i < kCalls; ++i)
        payloads.push_back(periodPayload(i));
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            // Fresh arguments for each call. The third is read back as the error text when the
            // result is not zero, so it must not carry a message over from an earlier call.
            std::array<rtl::Variant, 3> args{payloads[i], rtl::Variant(), rtl::Variant()};
            if (server.call(QStringLiteral("InsertarNmProva"), args).toInteger() != 0)
                fail(args[2].toString());
        }
    }
    // The count covers one pass and is divided by the time of the whole loop: 10,000 calls in 4 s
    // give 2,500 rows/s. With more than one iteration the rate would come out too low.
    state.counters["rows/s"] = benchmark::Counter(kCalls, benchmark::Counter::kIsRate);
}

// The rows the function stores, inserted as they are, one transaction each.
void rawInserts(benchmark::State& state, bool postgreSql)
{
    ScheduleDatabase database(postgreSql);
    QSqlDatabase db = database.connect();
    {
        // The block destroys the prepared insert before its connection is released.
        QSqlQuery insert(db);
        // Fixed columns are literals, and the eight question marks are filled by the eight
        // addBindValue calls below, in the same order. Preparing once keeps parsing out of the
        // loop.
        insert.prepare(
            QStringLiteral("INSERT INTO NM_PROVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, "
                           "SEC_APLA, EST_VACA, PER_DISF, "
                           "FEC_DESD, FEC_HAST, FEC_INDI, FEC_FIDI, DIA_DISF, FEC_PAGO, COD_VACT, "
                           "COD_CCOS, COD_GPRO, "
                           "COD_NIV1, RMT_NIVE, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, ?, ?, 1, "
                           "0, 'C', 1, ?, ?, ?, ?, "
                           "10, ?, 140, 10, 1, 1, 70, 'BENCH', ?, 'A')"));
        // IMMEDIATE makes SQLite take the write lock at the start of the transaction instead of at
        // the first write. PostgreSQL has no such form.
        const QString begin =
            postgreSql ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
        for (auto _ : state) {
            for (int i = 0; i < kCalls; ++i) {
                // Beginning and committing around each row puts the cost of 10,000 commits into
                // the floor, as in the calls it is compared with.
                run(db, begin);
                insert.addBindValue(ScheduleDatabase::employee(i));
                insert.addBindValue(ScheduleDatabase::contract(i));
                insert.addBindValue(ScheduleDatabase::kFrom);
                insert.addBindValue(ScheduleDatabase::kTo);
                insert.addBindValue(ScheduleDatabase::kFirstDay);
                insert.addBindValue(ScheduleDatabase::kLastDay);
                insert.addBindValue(ScheduleDatabase::kFirstDay);
                insert.addBindValue(rtl::Now());
                run(insert);
                run(db, QStringLiteral("COMMIT"));
            }
        }
    }
    // Has to come before the database object is destroyed, which drops the schema or deletes the
    // file.
    ScheduleDatabase::release(db);
    state.counters["rows/s"] = benchmark::Counter(kCalls, benchmark::Counter::kIsRate);
}

void BM_InsertarNmProva_Sqlite(benchmark::State& state)
{
    insertarNmProva(state, false);
}
void BM_InsertarNmProva_Sqlite_Floor(benchmark::State& state)
{
    rawInserts(state, false);
}
// Fixed at one iteration, because a second would go over the same 10,000 employees again in a
// database already filled. Real time is used because waiting for the disk or a database server
// does not count as CPU time of this process.
BENCHMARK(BM_InsertarNmProva_Sqlite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertarNmProva_Sqlite_Floor)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// PostgreSQL only when a server is named.
[[maybe_unused]] const bool kPostgreSqlMeasured = [] {
    if (qEnvironmentVariableIsEmpty("MORVAT_PG_URI"))
        return false;
    benchmark::RegisterBenchmark("BM_InsertarNmProva_PostgreSQL",
                                 [](benchmark::State& state) { insertarNmProva(state, true); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_InsertarNmProva_PostgreSQL_Floor",
                                 [](benchmark::State& state) { rawInserts(state, true); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
