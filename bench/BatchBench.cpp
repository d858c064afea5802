// morvat-pvaca end to end (loading every active contract of a company in
// groups 1 to 3, then the run over every row) on the SQLite demo data of
// 10,000 and 100,000 contracts, against a floor written on the sqlite3 C API
// alone that does the same database work: the same reads of the load, the
// same client reads and calendar walk per row, and for every row the
// server's schedule (the contract, the calendar's span, the period or
// deferral, a projected period created, the scheduled-or-overlapping check,
// the insert and the balance update), each in its own write transaction.
// Both work on a fresh copy of the seeded file, with the command's
// connection settings (WAL, synchronous=NORMAL, foreign keys, busy timeout),
// and must store the same NM_PROVA rows: count and digest of their content
// (every column but the time of the insertion) are checked. The job with
// --list, the run and --report also has to peak under 300 MiB at 100,000
// contracts (the counter peak_MiB of BM_BatchPeak).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchMain.h"
#include "support/SeedRunner.h"

namespace {

// The command gets the company and the group range as arguments, and the floor binds the same
// constants in its load, so both start from the same contracts.
constexpr int kCompany = 1;
constexpr int kFirstGroup = 1;
constexpr int kLastGroup = 3;
// The command gets this day as the text 2027-01-11 in two argument lists, and the floor takes it
// from here. All three must change together, or the two sides schedule different rows.
constexpr std::chrono::year_month_day kStart{std::chrono::year(2027), std::chrono::January,
                                             std::chrono::day(11)};
// Balances are sums and differences of doubles, so a request may exceed the pending days by this
// much before it is refused.
constexpr double kDayTolerance = 1e-9;
// The days of a projected period: the load shows them as pending, the created NM_VACAC row stores
// them as DIA_ACUM, and the request is then checked against them.
constexpr double kProjectedDays = 15;
// The session user "bench", as the form sends its code.
const std::string kUser = "BENCH";

// Aborts the whole process, so callers need no way back from a failure, and Statement::run can end
// in a call to it without returning a value.
[[noreturn]] void fail(const std::string& what)
{
    std::cerr << what << '\n';
    std::abort();
}

// ---- days as the database stores them: days since 30 December 1899 ----------

constexpr std::chrono::sys_days kEpoch{std::chrono::year(1899) / std::chrono::December / 30};

// Gives whole days: 30 December 1899 is 0, 1 January 1900 is 2 and kStart, 11 January 2027, is
// 46398.
double serial(std::chrono::year_month_day day)
{
    return static_cast<double>((std::chrono::sys_days(day) - kEpoch).count());
}

std::chrono::year_month_day dateOf(double serialDay)
{
    return std::chrono::year_month_day(kEpoch +
                                       std::chrono::days(static_cast<int>(std::floor(serialDay))));
}

// The day before the first anniversary, the month's last day standing in for
// a day the anniversary's month lacks.
double yearEnd(double first)
{
    // A period from 15 March 2024 ends on 14 March 2025. One from 29 February 2024 has its
    // anniversary moved to 28 February 2025 and so ends on the 27th.
    const std::chrono::year_month_day day = dateOf(first);
    const std::chrono::year_month next{day.year() + std::chrono::years(1), day.month()};
    const std::chrono::day last = std::chrono::year_month_day_last(next / std::chrono::last).day();
    return serial(next / std::min(day.day(), last)) - 1;
}

// Local wall-clock time as a serial day, the time of day being the fraction: noon adds 0.5.
// Callers that need a plain date take the floor of it or pass it through dateOf.
double localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, hence the two corrections.
    const std::chrono::year_month_day day{
        std::chrono::year(local.tm_year + 1900),
        std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
        std::chrono::day(static_cast<unsigned>(local.tm_mday))};
    return serial(day) + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

// ---- the sqlite3 C API, thinly ------------------------------------------------

class Statement {
public:
    // The persistent flag tells SQLite that the statement will be kept and run many times, as the
    // members of Load and Run are, once per contract or row. The connection is kept to fetch error
    // messages.
    Statement(sqlite3* db, const char* text) : m_db(db)
    {
        if (sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) !=
            SQLITE_OK)
            fail(std::string(sqlite3_errmsg(db)) + ": " + text);
    }
    // sqlite3_close refuses a connection that still has statements, so each Statement has to be
    // gone before its Database. Declaring it later in the same scope, or as a temporary, ensures
    // that.
    ~Statement() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the values from the first placeholder on, after a reset.
    template <typename... Values>
    Statement& bind(const Values&... values)
    {
        // SQLite rejects a bind on a statement that is still on a row, so the reset comes first.
        // It also lets callers leave a read half done and simply bind again.
        sqlite3_reset(m_statement);
        // The fold over the comma operator runs from left to right, so the first argument gets
        // placeholder 1, the next 2, and so on. The arguments must therefore follow the order of
        // the placeholders in the SQL text.
        int i = 0;
        (bindOne(++i, values), ...);
        return *this;
    }
    // True while there is a row; fails on an error.
    bool step()
    {
        // Suited to reads: a row gives true and the end gives false. Constraint errors are fatal
        // here too, which is why the inserts and updates go through run.
        const int status = sqlite3_step(m_statement);
        if (status == SQLITE_ROW)
            return true;
        if (status != SQLITE_DONE)
            fail(std::string(sqlite3_errmsg(m_db)) + ": " + sqlite3_sql(m_statement));
        return false;
    }
    // The error of a write the schema's triggers or keys refuse, as
    // SQLITE_CONSTRAINT; other errors fail.
    bool run()
    {
        const int status = sqlite3_step(m_statement);
        if (status == SQLITE_DONE)
            return true;
        // Extended result codes keep the primary code in the low byte: 2067, a unique key
        // violation, is 0x813, and its low byte 0x13 is 19, SQLITE_CONSTRAINT. The mask thus
        // catches each kind of constraint.
        if ((status & 0xff) == SQLITE_CONSTRAINT)
            return false;
        fail(std::string(sqlite3_errmsg(m_db)) + ": " + sqlite3_sql(m_statement));
    }
    // Ends a read before its last row. A SELECT left on a row keeps its read open, so the run
    // resets its statements before the transaction around them ends.
    void reset() { sqlite3_reset(m_statement); }

    // Columns count from 0, while placeholders count from 1. NULL reads as 0 here and in integer,
    // so where the difference matters isNull has to be asked first.
    double number(int column) const { return sqlite3_column_double(m_statement, column); }
    int integer(int column) const { return sqlite3_column_int(m_statement, column); }
    bool isNull(int column) const
    {
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    }
    std::string text(int column) const
    {
        // The text is fetched before its length, because the fetch may convert the value and the
        // byte count must be that of the converted form. NULL becomes an empty string.
        const auto* bytes = sqlite3_column_text(m_statement, column);
        return bytes ? std::string(
                           reinterpret_cast<const char*>(bytes),
                           static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                     : std::string();
    }
    // The value belongs to the statement and is gone after its next step or reset. Whoever needs
    // it longer has to duplicate it, as Run::store does.
    sqlite3_value* value(int column) const { return sqlite3_column_value(m_statement, column); }
    int columns() const { return sqlite3_column_count(m_statement); }
    const char* columnName(int column) const { return sqlite3_column_name(m_statement, column); }

private:
    void bindOne(int i, int value) { sqlite3_bind_int(m_statement, i, value); }
    void bindOne(int i, double value) { sqlite3_bind_double(m_statement, i, value); }
    void bindOne(int i, const std::string& value)
    {
        // With SQLITE_STATIC the library keeps the pointer and makes no copy, so the string must
        // stay alive and unchanged until the statement has been stepped. Callers bind members,
        // strings of the row or locals that outlive the step.
        sqlite3_bind_text(m_statement, i, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC);
    }
    void bindOne(int i, std::nullopt_t) { sqlite3_bind_null(m_statement, i); }
    void bindOne(int i, const std::optional<double>& value)
    {
        // An empty optional is stored as NULL, not as 0. The overload for text does the same.
        value ? bindOne(i, *value) : bindOne(i, std::nullopt);
    }
    void bindOne(int i, const std::optional<std::string>& value)
    {
        value ? bindOne(i, *value) : bindOne(i, std::nullopt);
    }
    // Passes a value on with its own type, so a column copied from one table to another keeps
    // NULL, integer, real or text as it was.
    void bindOne(int i, sqlite3_value* value) { sqlite3_bind_value(m_statement, i, value); }

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// A connection with the command's settings; the file is in WAL mode
// already, as its schema left it.
class Database {
public:
    explicit Database(const std::string& path)
    {
        // Without the create flag a wrong path is an error, instead of a new and empty database.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail(std::string("cannot open ") + path);
        // Waits up to five seconds for a lock held by another connection before a statement fails
        // as busy.
        sqlite3_busy_timeout(m_db, 5000);
        // Neither of these two settings is stored in the file, so each new connection has to set
        // them again.
        exec("PRAGMA synchronous = NORMAL");
        exec("PRAGMA foreign_keys = ON");
        Statement mode(m_db, "PRAGMA journal_mode");
        if (!mode.step() || mode.text(0) != "wal")
            fail(path + " is not in WAL mode");
    }
    // Closing the last connection also brings the WAL back into the main file. In the floor this
    // happens inside the timed loop, as the command's own exit does in its benchmark.
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* statement)
    {
        char* error = nullptr;
        // SQLite may fail without giving a message, hence the substitute text.
        if (sqlite3_exec(m_db, statement, nullptr, nullptr, &error) != SQLITE_OK)
            fail(std::string(error ? error : "?") + ": " + statement);
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// ---- what NM_PROVA holds --------------------------------------------------------

struct Stored {
    // Equality compares the count as well as the digest, and the count is also what the benchmarks
    // show as the counter rows.
    std::int64_t rows = 0;
    std::uint64_t digest = 0;
    friend bool operator==(const Stored&, const Stored&) = default;
};

// Every row by key, every column but ACT_HORA with its type, FNV-1a.
Stored storedRows(const std::string& path)
{
    Database database(path);
    // The digest depends on the order in which bytes are added, so the rows are sorted by key. Two
    // files with the same rows then agree whatever the order of insertion.
    Statement rows(database.handle(),
                   "SELECT * FROM NM_PROVA ORDER BY COD_EMPR, COD_EMPL, SEC_EMPL, SEC_APLA, "
                   "FEC_INDI");
    Stored stored{0, 1469598103934665603ULL};
    const auto add = [&stored](const std::string& bytes) {
        for (const char c : bytes) {
            // The cast keeps bytes above 127 from being sign-extended, which would flip the upper
            // bits of the digest where char is signed.
            stored.digest ^= static_cast<unsigned char>(c);
            // Unsigned overflow wraps modulo 2^64, which the hash relies on.
            stored.digest *= 1099511628211ULL;
        }
    };
    while (rows.step()) {
        ++stored.rows;
        for (int column = 0; column < rows.columns(); ++column) {
            // The two sides insert at different moments, so this column would make equal content
            // look different.
            if (sqlite3_stricmp(rows.columnName(column), "ACT_HORA") == 0)
                continue;
            // The type is taken before the text, since reading the text may convert the value. It
            // tells apart values with equal text: NULL adds 5 and an empty string 3, the integer 1
            // adds 1 and the text '1' adds 3.
            add(std::to_string(sqlite3_value_type(rows.value(column))));
            add(rows.text(column));
            // Closes the value, so that neighbouring columns do not run together in the digest.
            add("|");
        }
    }
    return stored;
}

// ---- the seeded files -------------------------------------------------------------

QTemporaryDir& workDir()
{
    // Created at the first call and shared by the seeds, the copies and the output files. The
    // destructor removes the directory with its contents when the process ends normally.
    static QTemporaryDir dir;
    return dir;
}

// The seeded file for `contracts`, made once per process.
QString seeded(int contracts)
{
    // Seeding is the slow part of the preparation, so the path is remembered for each number of
    // contracts. Callers come here through freshCopy with the timer paused, and no measurement
    // includes the seeding.
    static std::map<int, QString> files;
    auto found = files.find(contracts);
    if (found != files.end())
        return found->second;
    const QString file = workDir().filePath(QStringLiteral("seed-%1.sqlite").arg(contracts));
    QString output;
    if (morvat::testing::runSeed(
            {QStringLiteral("--db"), file, QStringLiteral("--companies"), QStringLiteral("1"),
             QStringLiteral("--contracts"), QString::number(contracts)},
            {}, &output) != 0)
        qFatal("morvat-seed failed: %s", qPrintable(output));
    return files.emplace(contracts, file).first->second;
}

// The runs insert rows and change balances, so each iteration needs an untouched copy. One name
// per benchmark keeps a single copy of each on disk.
std::string freshCopy(int contracts, const char* name)
{
    const QString copy = workDir().filePath(QString::fromLatin1(name));
    // QFile::copy does not overwrite an existing file, so the copy of the previous iteration has
    // to go first.
    QFile::remove(copy);
    if (!QFile::copy(seeded(contracts), copy))
        qFatal("cannot copy the seeded file");
    return copy.toStdString();
}

// What the command stored, by contracts, for the floor to compare.
std::map<int, Stored> g_commandStored;

// Times the command as a whole process, from its start to its exit, and leaves what it stored for
// BM_Batch_Floor to compare with.
void BM_Batch(benchmark::State& state)
{
    const int contracts = static_cast<int>(state.range(0));
    // Declared outside the loop because the copy of the last iteration is read after it, when the
    // timer no longer runs.
    std::string file;
    for (auto _ : state) {
        state.PauseTiming();
        file = freshCopy(contracts, "command.sqlite");
        state.ResumeTiming();
        QProcess batch;
        batch.start(QStringLiteral(MORVAT_PVACA),
                    {QStringLiteral("--db"), QString::fromStdString(file), QStringLiteral("--user"),
                     QStringLiteral("bench"), QStringLiteral("--company"),
                     QString::number(kCompany), QStringLiteral("--where"),
                     QStringLiteral("cod_gpro between %1 and %2").arg(kFirstGroup).arg(kLastGroup),
                     QStringLiteral("--process"), QStringLiteral("all"), QStringLiteral("--start"),
                     QStringLiteral("2027-01-11")});
        // The limit is in milliseconds, one hour. Only exit code 2 counts as a failure; after
        // other codes the stored rows are read and compared as usual.
        if (!batch.waitForFinished(3600000) || batch.exitCode() == 2) {
            state.SkipWithError(batch.readAllStandardError().constData());
            return;
        }
    }
    const Stored stored = storedRows(file);
    g_commandStored[contracts] = stored;
    state.counters["rows"] = static_cast<double>(stored.rows);
    // The rate is per contract, not per stored row: a contract can load several rows or none.
    state.SetItemsProcessed(state.iterations() * contracts);
    state.SetLabel("linear<=15");
}

// ---- the floor ----------------------------------------------------------------------

// A work-table row: an accrued period ("C"), a projected one ("C", no
// TIP_DIAS) or a deferral ("A" or "I", or another interruption type the run
// skips).
struct Candidate {
    double codEmpl;
    std::string nroCont;
    int secEmpl;
    // 0 for accrued and projected periods, and the deferral's own number otherwise. NM_PROVA gets
    // the same 0 for a period.
    int secApla;
    std::string estVaca;
    int perDisf;
    // First and last day of the accrual period, both included, as serial days.
    double fecDesd;
    double fecHast;
    // The pending days are also the request: the run tries to schedule all of them at once.
    double diaPend;
    std::optional<std::string> tipDias;
};

// The load's statements, as the providers hold them, the company bound.
class Load {
public:
    explicit Load(sqlite3* db) : m_db(db) {}

    // Builds the work table in memory. For each contract the deferrals come first, then the
    // accrued periods, then the projected ones. The run walks this list backwards, so the order
    // here decides which row of an employee is tried first.
    std::vector<Candidate> rows()
    {
        std::vector<std::pair<double, std::string>> contracts;
        // The contracts are gathered and the statement reset before the reads per contract begin,
        // so this cursor does not stay open during them.
        m_contracts.bind(kCompany, kFirstGroup, kLastGroup);
        while (m_contracts.step())
            contracts.emplace_back(m_contracts.number(1), m_contracts.text(2));
        m_contracts.reset();
        // Read once, so that every contract is projected up to the same year.
        const int thisYear = static_cast<int>(dateOf(localNow()).year());
        std::vector<Candidate> rows;
        for (const auto& [employee, contract] : contracts) {
            m_names.bind(kCompany, employee);
            // The name is not used by the floor. It is read for the sake of equal work, and
            // DoNotOptimize keeps the compiler from dropping it.
            benchmark::DoNotOptimize(m_names.step() ? m_names.text(0) : std::string());
            // Deferrals added before the one that stopped the contract stay in the list; only the
            // later ones and the periods are left out.
            if (!deferrals(employee, contract, rows))
                continue;
            accrued(employee, contract, rows);
            projected(employee, contract, thisYear, rows);
        }
        return rows;
    }

private:
    // False when a deferral has no interruption type: the form logs the
    // contract and loads nothing more of it.
    bool deferrals(double employee, const std::string& contract, std::vector<Candidate>& rows)
    {
        // Gives one row per period: the highest SEC_APLA among its deferrals that still have days
        // left. The details are then read by a second statement, so the outer cursor is not
        // disturbed.
        m_deferred.bind(kCompany, employee);
        while (m_deferred.step()) {
            const int secEmpl = m_deferred.integer(0);
            const int secApla = m_deferred.integer(1);
            m_deferral.bind(kCompany, employee, secEmpl, secApla);
            // A NULL type reads as empty text and stops the contract as well, and so does a
            // deferral whose period is not found by the join.
            if (!m_deferral.step() || m_deferral.text(8).empty())
                return false;
            rows.push_back(
                {employee, contract, m_deferral.integer(0), secApla, m_deferral.text(8),
                 m_deferral.integer(1), m_deferral.number(6), m_deferral.number(7),
                 m_deferral.number(5),
                 m_deferral.isNull(9) ? std::nullopt : std::optional(m_deferral.text(9))});
        }
        return true;
    }

    void accrued(double employee, const std::string& contract, std::vector<Candidate>& rows)
    {
        m_periods.bind(kCompany, employee);
        while (m_periods.step()) {
            const double from = m_periods.number(4);
            const double to = m_periods.number(5);
            // Several periods may have the same dates. Only the one with the highest SEC_EMPL is
            // loaded, and the others are skipped by the comparison below.
            m_latest.bind(kCompany, employee, from, to);
            const int latest = m_latest.step() ? m_latest.integer(0) : 0;
            const double pending = m_periods.number(6);
            // Rounds halves to the even number in the default mode: 0.5 pending days give 0 and
            // the period is skipped, 0.6 give 1 and it is loaded. The row keeps the unrounded
            // value.
            if (m_periods.integer(2) != latest || std::nearbyint(pending) < 1)
                continue;
            rows.push_back({employee, contract, m_periods.integer(2), 0, "C", m_periods.integer(3),
                            from, to, pending, std::string("N")});
        }
    }

    void projected(double employee, const std::string& contract, int thisYear,
                   std::vector<Candidate>& rows)
    {
        // The rows come latest end first, and only the first one is needed. An employee without a
        // period has nothing to continue from and gets no projection.
        m_lastEnd.bind(kCompany, employee);
        if (!m_lastEnd.step())
            return;
        double end = m_lastEnd.number(0);
        // Each projected row of the employee carries this same number, one above that of the last
        // stored period.
        const int perDisf = m_lastEnd.integer(1) + 1;
        m_lastEnd.reset();
        // Adds whole years until a period ends in the current year or later. With a last end of 14
        // March 2024 and the year 2026 it adds 15 March 2024 to 14 March 2025 and 15 March 2025 to
        // 14 March 2026.
        while (static_cast<int>(dateOf(end).year()) < thisYear) {
            m_highest.bind(kCompany, employee);
            const int highest = m_highest.step() ? m_highest.integer(0) : 0;
            const double from = end + 1;
            const double to = yearEnd(from);
            // The load writes nothing, so the highest number stays the same and all projected rows
            // of an employee get the same SEC_EMPL. Run::projected works out the real number when
            // it creates the period.
            rows.push_back({employee, contract, highest + 1, 0, "C", perDisf, from, to,
                            kProjectedDays, std::nullopt});
            end = to;
        }
    }

    // Has to stay the first member: the statements below are prepared from it by their
    // initialisers, which run in the order of declaration.
    sqlite3* m_db;
    // The load uses only the employee and the contract number. The remaining columns are there so
    // that the query is the one the command's load does.
    Statement m_contracts{m_db,
                          "SELECT COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, SUE_BASI, TIP_CONT, "
                          "TIP_SALA, FEC_INGR, COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, "
                          "FEC_RESO, COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, "
                          "COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE FROM NM_CONTR WHERE IND_ACTI = "
                          "'A' AND COD_EMPR = ? AND COD_GPRO BETWEEN ? AND ?"};
    Statement m_names{
        m_db, "SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = ? AND COD_EMPL = ?"};
    Statement m_deferred{m_db,
                         "SELECT SEC_EMPL, MAX(SEC_APLA) SEC_APLA FROM NM_APLVA WHERE COD_EMPR = ? "
                         "AND COD_EMPL = ? AND (DIA_APLA - DIA_TOMA) > 0 GROUP BY SEC_EMPL"};
    Statement m_deferral{
        m_db,
        "SELECT A.SEC_EMPL, B.PER_DISF, A.DIA_APLA, A.DIA_TOMA, A.SEC_APLA, (A.DIA_APLA - "
        "A.DIA_TOMA) DIA_PEND, B.FEC_CAU1, B.FEC_CAU2, A.TIP_INTE, A.TIP_DIAS FROM NM_APLVA A, "
        "NM_VACAC B WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.NRO_CONT = "
        "B.NRO_CONT AND A.SEC_EMPL = B.SEC_EMPL AND A.COD_EMPR = ? AND A.COD_EMPL = ? AND "
        "A.SEC_EMPL = ? AND A.SEC_APLA = ?"};
    Statement m_periods{m_db,
                        "SELECT COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, "
                        "(DIA_ACUM - DIA_TOMT) DIA_PEND, DIA_TOMD, FEC_DIS1, FEC_DIS2 FROM "
                        "NM_VACAC WHERE COD_EMPR = ? AND COD_EMPL = ? AND (DIA_ACUM - DIA_TOMT) "
                        ">= 0"};
    Statement m_latest{m_db,
                       "SELECT MAX(SEC_EMPL) AS SEC_EMPL FROM NM_VACAC WHERE COD_EMPR = ? AND "
                       "COD_EMPL = ? AND (DIA_ACUM - DIA_TOMT) >= 0 AND FEC_CAU1 = ? AND "
                       "FEC_CAU2 = ?"};
    Statement m_lastEnd{m_db,
                        "SELECT FEC_CAU2, PER_DISF FROM NM_VACAC WHERE COD_EMPR = ? AND COD_EMPL "
                        "= ? ORDER BY FEC_CAU2 DESC"};
    Statement m_highest{m_db,
                        "SELECT MAX(SEC_EMPL) SEC_EMPL FROM NM_VACAC WHERE COD_EMPR = ? AND "
                        "COD_EMPL = ?"};
};

// A calendar's days in order, each working or not.
struct Day {
    // A serial day without a time of day, compared directly with the start of the vacation in
    // lastDay.
    double date;
    bool working;
};

// The company's calendars by code and the groups' calendars, as the form
// reads them when the company is chosen.
struct Calendars {
    std::map<int, std::vector<Day>> days;
    // Groups whose CAL_VACA is NULL have no entry. Run::rows expects one for the group of each row
    // it handles.
    std::map<int, int> ofGroup;
};

// Reads all calendars once, before the run, so that the walk of each row works in memory. The
// order by date within a calendar is what allows lastDay to search by halves.
Calendars readCalendars(sqlite3* db)
{
    Calendars calendars;
    Statement days(db,
                   "SELECT COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, IND_LABO FROM GN_CALEN WHERE "
                   "COD_EMPR = ? ORDER BY COD_TIPC, FEC_CALE");
    days.bind(kCompany);
    while (days.step())
        calendars.days[days.integer(1)].push_back(
            {days.number(2), days.text(3) == "H" && days.text(4) == "S"});
    // Runs after the days are read; the link is stored as it stands, without a check that the
    // calendar has days.
    Statement groups(db,
                     "SELECT COD_EMPR, COD_GPRO, NOM_GPRO, CAL_VACA FROM NM_GPROT WHERE COD_EMPR "
                     "= ? ORDER BY COD_GPRO");
    groups.bind(kCompany);
    while (groups.step()) {
        if (!groups.isNull(3))
            calendars.ofGroup[groups.integer(1)] = groups.integer(3);
    }
    Statement parameters(db, "SELECT COD_EMPR, COD_VACT FROM NM_PARCO WHERE COD_EMPR = ?");
    parameters.bind(kCompany);
    // The floor does not use the parameters. The read is only part of the work to be matched.
    benchmark::DoNotOptimize(parameters.step());
    return calendars;
}

// The last day of `days` working days from `first`: 0 when no day is to be
// counted.
double lastDay(const std::vector<Day>& calendar, double first, double days)
{
    // Finds the first calendar day on or after the start. This needs the ascending order that
    // readCalendars asks for.
    auto day = std::lower_bound(calendar.begin(), calendar.end(), first,
                                [](const Day& d, double value) { return d.date < value; });
    double last = 0;
    // Free days are passed over without being counted. Three days from a Friday with a free
    // weekend count Friday, Monday and Tuesday, and Tuesday is returned. A fraction is dropped, so
    // 2.9 counts as 2 and anything below 1 gives 0. If the calendar ends first, its last day is
    // returned.
    for (double counted = 0; counted < std::trunc(days) && day != calendar.end(); ++day) {
        last = day->date;
        counted += day->working ? 1 : 0;
    }
    return last;
}

// The period or deferral a row schedules, as the database holds it.
struct Target {
    int secEmpl;
    int perDisf;
    double from;
    double to;
    // Read inside the row's own transaction. It can be lower than what the load saw, if an earlier
    // row has used the balance.
    double pending;
};

// The run: per row the client's reads and calendar walk, then the server's
// schedule in a transaction of its own.
class Run {
public:
    // Keeps a reference, so the Database must outlive the Run, whose statements are prepared on
    // it.
    Run(Database& database, std::string user) : m_db(database), m_user(std::move(user)) {}

    void rows(const std::vector<Candidate>& loaded, const Calendars& calendars)
    {
        const double first = serial(kStart);
        // Whole day without the time. It is stored as FEC_PAGO for periods, and taken once so that
        // all rows get the same date.
        const double today = std::floor(localNow());
        // The rows are inserted at the work table's cursor: the run meets
        // them in the reverse order of their loading.
        for (auto row = loaded.rbegin(); row != loaded.rend(); ++row) {
            m_employee.bind(kCompany, row->codEmpl);
            // An employee may have several contracts. The query puts an active one first, and the
            // group of that first row chooses the calendar.
            const int group = m_employee.step() ? m_employee.integer(4) : 0;
            m_employee.reset();
            m_contract.bind(kCompany, row->codEmpl, row->nroCont);
            // The columns are not used. The read matches the client's work, and a contract that
            // was loaded but is not found here ends the process.
            if (!m_contract.step())
                fail("no contract " + row->nroCont);
            m_contract.reset();
            // Calculated before the row is filtered, so a row that is skipped below still costs
            // the reads and the walk.
            const double last =
                lastDay(calendars.days.at(calendars.ofGroup.at(group)), first, row->diaPend);
            const bool period = row->estVaca == "C";
            if (!period && row->estVaca != "A" && row->estVaca != "I")
                continue;
            // The payload's own checks refuse a row without a day to take.
            if (!(row->diaPend > 0) || last == 0)
                continue;
            schedule(*row, period, first, last, today);
        }
    }

private:
    // One transaction per row: whatever store has written, including a projected period it
    // created, is kept or undone as a whole.
    void schedule(const Candidate& row, bool period, double first, double last, double today)
    {
        const double now = localNow();
        // Takes the write lock at the start, so the checks and the writes that depend on them see
        // the same state of the database.
        m_db.exec("BEGIN IMMEDIATE");
        if (store(row, period, first, last, today, now))
            m_db.exec("COMMIT");
        else
            m_db.exec("ROLLBACK");
    }

    // False for a refusal.
    bool store(const Candidate& row, bool period, double first, double last, double today,
               double now)
    {
        // The organisation columns are copied from the contract into the scheduled row. A contract
        // that is not found is a refusal, not an error.
        m_organisation.bind(kCompany, row.codEmpl, row.nroCont);
        if (!m_organisation.step()) {
            m_organisation.reset();
            return false;
        }
        std::vector<sqlite3_value*> organisation;
        // The values of a row vanish at the reset, but the insert needs them later, hence the
        // duplicates. Columns 0 to 15 follow the order of the insert, and 16 is COD_VACT.
        for (int i = 0; i < m_organisation.columns(); ++i)
            organisation.push_back(sqlite3_value_dup(m_organisation.value(i)));
        m_organisation.reset();
        const bool stored = storeFor(row, period, first, last, today, now, organisation);
        // The duplicates are owned here. Leaving the decisions to storeFor means that each of its
        // early returns still passes through this loop.
        for (sqlite3_value* value : organisation)
            sqlite3_value_free(value);
        return stored;
    }

    // Checks first, then writes: the start lies within the calendars, the period or deferral
    // exists or can be created, nothing is scheduled already, the balance suffices. A false at any
    // point makes schedule roll back.
    bool storeFor(const Candidate& row, bool period, double first, double last, double today,
                  double now, const std::vector<sqlite3_value*>& organisation)
    {
        // The span is NULL when the company has no calendar days, and the row is then refused.
        m_calendarSpan.bind(kCompany);
        const bool inCalendar = m_calendarSpan.step() && !m_calendarSpan.isNull(0) &&
                                first >= m_calendarSpan.number(0) &&
                                first <= m_calendarSpan.number(1);
        m_calendarSpan.reset();
        if (!inCalendar)
            return false;
        // May already insert a projected period, because the check that follows needs its number.
        // If the row is refused later, the rollback removes the period again.
        const std::optional<Target> target = period ? periodOf(row, now) : deferralOf(row);
        if (!target)
            return false;
        const int secApla = period ? 0 : row.secApla;
        // Two ranges overlap when each begins no later than the other ends, so last is compared
        // with the stored start and first with the stored end. Every row starts on kStart, so once
        // one row of an employee is stored, the employee's other rows are refused here.
        m_scheduled.bind(kCompany, row.codEmpl, target->secEmpl, secApla, last, first);
        const bool refused = m_scheduled.step();
        m_scheduled.reset();
        if (refused || row.diaPend > target->pending + kDayTolerance)
            return false;
        // Only a deferral stores its kind of day. An accrued row carries "N" from the load, but
        // for periods NULL is written, as it is for an empty text.
        const std::optional<std::string> dayKind =
            period || !row.tipDias || row.tipDias->empty() ? std::nullopt : row.tipDias;
        // The arguments follow the column list of the statement. COD_VACT, read last, comes before
        // the organisation columns, which is why index 16 stands ahead of 0.
        m_insert.bind(kCompany, row.codEmpl, row.nroCont, target->secEmpl, secApla, row.estVaca,
                      target->perDisf, target->from, target->to, first, last, row.diaPend,
                      period ? std::optional(today) : std::nullopt, organisation[16], dayKind,
                      organisation[0], organisation[1], organisation[2], organisation[3],
                      organisation[4], organisation[5], organisation[6], organisation[7],
                      organisation[8], organisation[9], organisation[10], organisation[11],
                      organisation[12], organisation[13], organisation[14], organisation[15],
                      m_user, now);
        const bool inserted = m_insert.run();
        m_insert.reset();
        if (!inserted)
            return false;
        // Uses up the days just scheduled, on the period or on the deferral. The insert and this
        // update succeed together or are rolled back together.
        if (period)
            m_takePeriod.bind(row.diaPend, m_user, now, kCompany, row.codEmpl, target->secEmpl);
        else
            m_takeDeferral.bind(row.diaPend, m_user, now, kCompany, row.codEmpl, target->secEmpl,
                                row.secApla);
        Statement& take = period ? m_takePeriod : m_takeDeferral;
        const bool taken = take.run();
        take.reset();
        return taken;
    }

    // Expects the column order shared by m_bySequence, m_byDates and m_deferral: sequence,
    // PER_DISF, first day, last day, pending days. The result is a copy, so the statement can be
    // reset afterwards.
    static Target targetOf(const Statement& row)
    {
        return {row.integer(0), row.integer(1), row.number(2), row.number(3), row.number(4)};
    }

    // Looks for the period in three steps: by number if the dates agree too, then by dates alone,
    // and last by creating it as a projection. The number alone is not enough, since a projected
    // row carries one that another period may have taken since the load.
    std::optional<Target> periodOf(const Candidate& row, double now)
    {
        m_bySequence.bind(kCompany, row.codEmpl, row.secEmpl);
        if (m_bySequence.step() && m_bySequence.number(2) == row.fecDesd &&
            m_bySequence.number(3) == row.fecHast) {
            const Target found = targetOf(m_bySequence);
            m_bySequence.reset();
            return found;
        }
        m_bySequence.reset();
        // Among periods with the same dates the highest number is taken, as in the load.
        m_byDates.bind(kCompany, row.codEmpl, row.fecDesd, row.fecHast);
        if (m_byDates.step()) {
            const Target found = targetOf(m_byDates);
            m_byDates.reset();
            return found;
        }
        m_byDates.reset();
        return projected(row, now);
    }

    std::optional<Target> projected(const Candidate& row, double now)
    {
        m_highest.bind(kCompany, row.codEmpl);
        // MAX without grouping returns a row even when nothing matches, and its value is then
        // NULL. An employee without any period is refused, not numbered from 1.
        const std::optional<int> highest = m_highest.step() && !m_highest.isNull(0)
                                               ? std::optional(m_highest.integer(0))
                                               : std::nullopt;
        m_highest.reset();
        // Only a full year is created: the end must be exactly what the load would calculate from
        // the start.
        if (!highest || row.fecHast != yearEnd(row.fecDesd))
            return std::nullopt;
        // Taken from the table as it is now, not from the row, whose number dates from the load.
        const int next = *highest + 1;
        // The end is bound before the start: a stored period overlaps if it begins by this one's
        // end and ends on or after this one's start.
        m_overlapping.bind(kCompany, row.codEmpl, row.fecHast, row.fecDesd);
        const bool overlapping = m_overlapping.step();
        m_overlapping.reset();
        if (overlapping)
            return std::nullopt;
        m_createPeriod.bind(kCompany, row.codEmpl, row.nroCont, next, row.perDisf, row.fecDesd,
                            row.fecHast, kProjectedDays, m_user, now);
        const bool created = m_createPeriod.run();
        m_createPeriod.reset();
        if (!created)
            return std::nullopt;
        // Nothing has been taken from a new period, as it is inserted with DIA_TOMT 0, so all its
        // days are pending.
        return Target{next, row.perDisf, row.fecDesd, row.fecHast, kProjectedDays};
    }

    // Reads the deferral again instead of relying on the loaded row, so the balance check uses the
    // current days.
    std::optional<Target> deferralOf(const Candidate& row)
    {
        m_deferral.bind(kCompany, row.codEmpl, row.secEmpl, row.secApla);
        const std::optional<Target> found =
            m_deferral.step() ? std::optional(targetOf(m_deferral)) : std::nullopt;
        m_deferral.reset();
        return found;
    }

    // Stays ahead of the statements, whose initialisers take the connection's handle from it.
    Database& m_db;
    std::string m_user;
    // The client's reads of the row's employee and contract.
    Statement m_employee{m_db.handle(),
                         "SELECT C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, C.NRO_CONT, C.COD_GPRO, "
                         "E.COD_INTE FROM NM_CONTR C LEFT JOIN BI_EMPLE E ON E.COD_EMPR = "
                         "C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL WHERE C.COD_EMPR = ? AND "
                         "C.COD_EMPL = ? ORDER BY CASE WHEN C.IND_ACTI = 'A' THEN 0 ELSE 1 END, "
                         "C.NRO_CONT"};
    Statement m_contract{m_db.handle(),
                         "SELECT COD_CCOS, COD_TNOM, COD_GPRO, COD_CENP, COD_ARBO, COD_CARG, "
                         "FEC_RESO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, "
                         "COD_NIV6, COD_NIV7, RMT_NIVE FROM NM_CONTR WHERE COD_EMPR = ? AND "
                         "COD_EMPL = ? AND NRO_CONT = RTRIM(?)"};
    // The server's.
    Statement m_organisation{
        m_db.handle(),
        "SELECT C.COD_CCOS, C.COD_CARG, C.COD_TNOM, C.COD_GPRO, C.COD_CENP, C.FEC_RESO, "
        "C.COD_ARBO, C.IDE_ARBO, C.COD_NIV1, C.COD_NIV2, C.COD_NIV3, C.COD_NIV4, C.COD_NIV5, "
        "C.COD_NIV6, C.COD_NIV7, C.RMT_NIVE, P.COD_VACT FROM NM_CONTR C LEFT JOIN NM_PARCO P ON "
        "P.COD_EMPR = C.COD_EMPR WHERE C.COD_EMPR = ? AND C.COD_EMPL = ? AND C.NRO_CONT = ?"};
    // The first and last day of the company's calendars, walking the key
    // from calendar to calendar.
    Statement m_calendarSpan{
        m_db.handle(),
        "WITH RECURSIVE CALENDARIOS (COD_TIPC) AS (SELECT MIN(COD_TIPC) FROM GN_CALEN WHERE "
        "COD_EMPR = ?1 UNION ALL SELECT (SELECT MIN(G.COD_TIPC) FROM GN_CALEN G WHERE G.COD_EMPR "
        "= ?1 AND G.COD_TIPC > C.COD_TIPC) FROM CALENDARIOS C WHERE C.COD_TIPC IS NOT NULL) "
        "SELECT MIN((SELECT MIN(G.FEC_CALE) FROM GN_CALEN G WHERE G.COD_EMPR = ?1 AND G.COD_TIPC "
        "= C.COD_TIPC)), MAX((SELECT MAX(G.FEC_CALE) FROM GN_CALEN G WHERE G.COD_EMPR = ?1 AND "
        "G.COD_TIPC = C.COD_TIPC)) FROM CALENDARIOS C WHERE C.COD_TIPC IS NOT NULL"};
    Statement m_bySequence{m_db.handle(),
                           "SELECT SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, DIA_ACUM - DIA_TOMT "
                           "FROM NM_VACAC WHERE COD_EMPR = ? AND COD_EMPL = ? AND SEC_EMPL = ?"};
    Statement m_byDates{m_db.handle(),
                        "SELECT SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, DIA_ACUM - DIA_TOMT FROM "
                        "NM_VACAC WHERE COD_EMPR = ? AND COD_EMPL = ? AND FEC_CAU1 = ? AND "
                        "FEC_CAU2 = ? ORDER BY SEC_EMPL DESC"};
    Statement m_overlapping{m_db.handle(),
                            "SELECT SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, DIA_ACUM - DIA_TOMT "
                            "FROM NM_VACAC WHERE COD_EMPR = ? AND COD_EMPL = ? AND FEC_CAU1 <= ? "
                            "AND FEC_CAU2 >= ? ORDER BY SEC_EMPL"};
    Statement m_highest{m_db.handle(),
                        "SELECT MAX(SEC_EMPL) FROM NM_VACAC WHERE COD_EMPR = ? AND COD_EMPL = ?"};
    Statement m_createPeriod{
        m_db.handle(),
        "INSERT INTO NM_VACAC (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, FEC_CAU1, "
        "FEC_CAU2, DIA_ACUM, DIA_TOMT, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?, ?, ?, ?, "
        "?, 0, ?, ?, 'A')"};
    Statement m_deferral{
        m_db.handle(),
        "SELECT A.SEC_EMPL, B.PER_DISF, B.FEC_CAU1, B.FEC_CAU2, A.DIA_APLA - A.DIA_TOMA FROM "
        "NM_APLVA A JOIN NM_VACAC B ON B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL AND "
        "B.SEC_EMPL = A.SEC_EMPL WHERE A.COD_EMPR = ? AND A.COD_EMPL = ? AND A.SEC_EMPL = ? AND "
        "A.SEC_APLA = ?"};
    Statement m_scheduled{m_db.handle(),
                          "SELECT SEC_EMPL, SEC_APLA FROM NM_PROVA WHERE COD_EMPR = ?1 AND "
                          "COD_EMPL = ?2 AND ((SEC_EMPL = ?3 AND SEC_APLA = ?4) OR (FEC_INDI <= "
                          "?5 AND FEC_FIDI >= ?6))"};
    Statement m_insert{
        m_db.handle(),
        "INSERT INTO NM_PROVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, SEC_APLA, EST_VACA, "
        "PER_DISF, FEC_DESD, FEC_HAST, FEC_INDI, FEC_FIDI, DIA_DISF, FEC_PAGO, COD_VACT, TIP_DIAS, "
        "COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO, COD_ARBO, IDE_ARBO, "
        "COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE, "
        "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'A')"};
    // Adds to what the period already has as taken, which lowers DIA_ACUM - DIA_TOMT by the same
    // amount.
    Statement m_takePeriod{m_db.handle(),
                           "UPDATE NM_VACAC SET DIA_TOMT = DIA_TOMT + ?, ACT_USUA = ?, ACT_HORA = "
                           "? WHERE COD_EMPR = ? AND COD_EMPL = ? AND SEC_EMPL = ?"};
    Statement m_takeDeferral{m_db.handle(),
                             "UPDATE NM_APLVA SET DIA_TOMA = DIA_TOMA + ?, ACT_USUA = ?, ACT_HORA "
                             "= ? WHERE COD_EMPR = ? AND COD_EMPL = ? AND SEC_EMPL = ? AND "
                             "SEC_APLA = ?"};
};

// Opens the file, loads, reads the calendars, runs and closes within the timed part, since the
// command's time also includes all of this.
void BM_Batch_Floor(benchmark::State& state)
{
    const int contracts = static_cast<int>(state.range(0));
    std::string file;
    for (auto _ : state) {
        state.PauseTiming();
        file = freshCopy(contracts, "floor.sqlite");
        state.ResumeTiming();
        Database database(file);
        // The Load is a temporary, so its statements are finalized at the end of this line, before
        // the run starts to write.
        const std::vector<Candidate> loaded = Load(database.handle()).rows();
        const Calendars calendars = readCalendars(database.handle());
        Run(database, kUser).rows(loaded, calendars);
    }
    const Stored stored = storedRows(file);
    state.counters["rows"] = static_cast<double>(stored.rows);
    // Without an entry, as when BM_Batch was filtered out or failed, there is nothing to compare
    // and the floor's time stands alone.
    const auto command = g_commandStored.find(contracts);
    if (command != g_commandStored.end() && !(command->second == stored)) {
        state.SkipWithError(("the floor stored " + std::to_string(stored.rows) +
                             " rows, the command " + std::to_string(command->second.rows) +
                             (stored.rows == command->second.rows ? ", with other content" : ""))
                                .c_str());
    }
    state.SetItemsProcessed(state.iterations() * contracts);
}

// The peak resident memory of one morvat-pvaca process: its own, as wait4
// tells it, not the largest of all the children so far; -1 when it failed.
double peakMiBOf(const QStringList& arguments)
{
    std::vector<QByteArray> words{QByteArrayLiteral(MORVAT_PVACA)};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    // The pointers are taken only once all words are in place, because a growing vector may move
    // its elements. The words must live until the spawn.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Sends the output to nowhere, so that nobody has to read a pipe while the child runs.
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    rusage usage{};
    // A failed spawn is tested first, so that no wait is made for a child that does not exist. A
    // child ended by a signal counts as failed as well as one with exit code 2.
    if (spawned != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 2)
        return -1;
    // Linux gives the peak in KiB: 307200 becomes 300 MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The whole job's peak memory: the work table written with --list, every
// row run, and the error report of what the run logged written to `report`,
// whose extension chooses text or PDF.
void BM_BatchPeak(benchmark::State& state, const char* report)
{
    const int contracts = static_cast<int>(state.range(0));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = freshCopy(contracts, "peak.sqlite");
        state.ResumeTiming();
        peak = peakMiBOf(
            {QStringLiteral("--db"), QString::fromStdString(file), QStringLiteral("--user"),
             QStringLiteral("bench"), QStringLiteral("--company"), QString::number(kCompany),
             QStringLiteral("--where"),
             QStringLiteral("cod_gpro between %1 and %2").arg(kFirstGroup).arg(kLastGroup),
             QStringLiteral("--list"), workDir().filePath(QStringLiteral("list.csv")),
             QStringLiteral("--process"), QStringLiteral("all"), QStringLiteral("--start"),
             QStringLiteral("2027-01-11"), QStringLiteral("--report"),
             workDir().filePath(QString::fromLatin1(report))});
        // Stops at the first failure, since -1 must not appear as a measured peak.
        if (peak < 0) {
            state.SkipWithError("morvat-pvaca failed");
            return;
        }
    }
    state.counters["peak_MiB"] = peak;
    state.SetLabel("peak_MiB<=300");
}

// A peak hardly varies from run to run, and each run is a whole job at
// 100,000 contracts: one is enough.
void peakRun(benchmark::internal::Benchmark* run)
{
    // The work is done in a child process, whose CPU time is not that of this process, so real
    // time is what is shown.
    run->Arg(100000)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond)->UseRealTime();
}

}  // namespace

BENCHMARK_CAPTURE(BM_BatchPeak, text, "errores.txt")->Apply(peakRun);
BENCHMARK_CAPTURE(BM_BatchPeak, pdf, "errores.pdf")->Apply(peakRun);
// Registered before BM_Batch_Floor, and it has to stay so: benchmarks run in the order of
// registration, and the floor compares its rows with those this one has stored for the same number
// of contracts.
BENCHMARK(BM_Batch)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
// Takes the same sizes as BM_Batch. A size used only here would run without a comparison.
BENCHMARK(BM_Batch_Floor)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
