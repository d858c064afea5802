/*
 * Stores one requested vacation in a single transaction, or returns a message saying why it
 * cannot. VacationScheduler::schedule opens the transaction and runs a Schedule, whose steps lock
 * the employee, read the contract, check the calendar, find or create the period or deferral,
 * check it and store the row. The steps share an array of values indexed by Slot: each step puts
 * there what it learns, and a later statement binds it by placeholder name. Statements are
 * prepared on first use and kept by the scheduler for later requests. A refusal is a returned
 * text, whereas an unexpected database failure is thrown; both leave before the commit.
 */
#include "appserver/MNmPvaca/VacationScheduler.h"

#include <QSqlError>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "appserver/MNmPvaca/BoundStatement.h"
#include "appserver/MNmPvaca/ScheduleConflict.h"
#include "appserver/MNmPvaca/ServerFormat.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace appserver {
namespace {

// Days are floating numbers; a difference below this is rounding, not a day.
constexpr double kDayTolerance = 1e-9;

// The contract's organisation data and the company's vacation type, named as
// the columns they are stored in.
constexpr QStringView kContract =
    u"SELECT C.COD_CCOS, C.COD_CARG, C.COD_TNOM, C.COD_GPRO, C.COD_CENP, C.FEC_RESO, C.COD_ARBO, "
    u"C.IDE_ARBO, C.COD_NIV1, C.COD_NIV2, C.COD_NIV3, C.COD_NIV4, C.COD_NIV5, C.COD_NIV6, "
    u"C.COD_NIV7, C.RMT_NIVE, P.COD_VACT FROM NM_CONTR C LEFT JOIN NM_PARCO P ON P.COD_EMPR = "
    u"C.COD_EMPR WHERE C.COD_EMPR = :EMPR AND C.COD_EMPL = :EMPL AND C.NRO_CONT = :CONT";

// The first and last day of the company's calendars. The key orders days by
// calendar, then day: a plain MIN and MAX over the company would read every
// day of every calendar (58,440 for ten calendars of 16 years) on every
// schedule; this walks the key from calendar to calendar instead and reads
// the first and last day of each.
constexpr QStringView kCompanyCalendar =
    u"WITH RECURSIVE CALENDARIOS (COD_TIPC) AS ("
    u"SELECT MIN(COD_TIPC) FROM GN_CALEN WHERE COD_EMPR = :EMPR "
    u"UNION ALL SELECT (SELECT MIN(G.COD_TIPC) FROM GN_CALEN G WHERE G.COD_EMPR = :EMPR AND "
    u"G.COD_TIPC > C.COD_TIPC) FROM CALENDARIOS C WHERE C.COD_TIPC IS NOT NULL) "
    u"SELECT MIN((SELECT MIN(G.FEC_CALE) FROM GN_CALEN G WHERE G.COD_EMPR = :EMPR AND "
    u"G.COD_TIPC = C.COD_TIPC)), MAX((SELECT MAX(G.FEC_CALE) FROM GN_CALEN G WHERE "
    u"G.COD_EMPR = :EMPR AND G.COD_TIPC = C.COD_TIPC)) FROM CALENDARIOS C "
    u"WHERE C.COD_TIPC IS NOT NULL";

// The common head of three queries, completed in textOf by one of the conditions below; the
// trailing blank keeps the two parts apart. The column order is the one targetOf reads, and the
// last column is the days still pending, accrued minus taken.
constexpr QStringView kPeriodColumns =
    u"SELECT SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, DIA_ACUM - DIA_TOMT FROM NM_VACAC "
    u"WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL ";
constexpr QStringView kBySequence = u"AND SEC_EMPL = :SEC";
// If several periods share the dates, the descending order makes firstRow take the one with the
// highest sequence.
constexpr QStringView kByDates =
    u"AND FEC_CAU1 = :DESD AND FEC_CAU2 = :HAST ORDER BY SEC_EMPL DESC";
// Two ranges cross when each starts no later than the other ends. Both ends count: a period ending
// on 31 December does not cross one starting on 1 January, but one ending on 1 January does.
constexpr QStringView kOverlapping =
    u"AND FEC_CAU1 <= :HAST AND FEC_CAU2 >= :DESD ORDER BY SEC_EMPL";
// An aggregate returns a row even when nothing matches, so an employee without periods shows as a
// NULL, not as a missing row.
constexpr QStringView kHighestSequence =
    u"SELECT MAX(SEC_EMPL) FROM NM_VACAC WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL";
// The period starts with no days taken; kTakePeriodDays adds the vacation's days later in the same
// transaction.
constexpr QStringView kCreatePeriod =
    u"INSERT INTO NM_VACAC (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, "
    u"DIA_ACUM, DIA_TOMT, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:EMPR, :EMPL, :CONT, :SEC, :PER, "
    u":DESD, :HAST, :ACUM, 0, :USUA, :HORA, 'A')";

// Returns the same five columns in the same order as kPeriodColumns so that targetOf reads both.
// The pending days are the deferral's own, while the period number and accrual dates come from the
// period it belongs to.
constexpr QStringView kDeferral =
    u"SELECT A.SEC_EMPL, B.PER_DISF, B.FEC_CAU1, B.FEC_CAU2, A.DIA_APLA - A.DIA_TOMA "
    u"FROM NM_APLVA A JOIN NM_VACAC B ON B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL "
    u"AND B.SEC_EMPL = A.SEC_EMPL WHERE A.COD_EMPR = :EMPR AND A.COD_EMPL = :EMPL "
    u"AND A.SEC_EMPL = :SEC AND A.SEC_APLA = :APLA";

// The employee's scheduled vacations that are this period or deferral, or
// whose days overlap the request's.
constexpr QStringView kScheduledOrOverlapping =
    u"SELECT SEC_EMPL, SEC_APLA FROM NM_PROVA WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL AND "
    u"((SEC_EMPL = :SEC AND SEC_APLA = :APLA) OR (FEC_INDI <= :FIDI AND FEC_FIDI >= :INDI))";
// The contract columns use placeholders with the column's own name, which is how the values
// readContract stored reach them.
constexpr QStringView kInsert =
    u"INSERT INTO NM_PROVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, SEC_APLA, EST_VACA, PER_DISF, "
    u"FEC_DESD, FEC_HAST, FEC_INDI, FEC_FIDI, DIA_DISF, FEC_PAGO, COD_VACT, TIP_DIAS, COD_CCOS, "
    u"COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO, COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, "
    u"COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE, ACT_USUA, ACT_HORA, ACT_ESTA) "
    u"VALUES (:EMPR, :EMPL, :CONT, :SEC, :APLA, :ESTA, :PER, :DESD, :HAST, :INDI, :FIDI, :DIAS, "
    u":PAGO, :COD_VACT, :TDIA, :COD_CCOS, :COD_CARG, :COD_TNOM, :COD_GPRO, :COD_CENP, :FEC_RESO, "
    u":COD_ARBO, :IDE_ARBO, :COD_NIV1, :COD_NIV2, :COD_NIV3, :COD_NIV4, :COD_NIV5, :COD_NIV6, "
    u":COD_NIV7, :RMT_NIVE, :USUA, :HORA, 'A')";
// The addition is done by the database on the stored value, so it does not depend on a total read
// earlier.
constexpr QStringView kTakePeriodDays =
    u"UPDATE NM_VACAC SET DIA_TOMT = DIA_TOMT + :DIAS, ACT_USUA = :USUA, ACT_HORA = :HORA "
    u"WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL AND SEC_EMPL = :SEC";
constexpr QStringView kTakeDeferralDays =
    u"UPDATE NM_APLVA SET DIA_TOMA = DIA_TOMA + :DIAS, ACT_USUA = :USUA, ACT_HORA = :HORA "
    u"WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL AND SEC_EMPL = :SEC AND SEC_APLA = :APLA";

// The lock belongs to the transaction and PostgreSQL frees it at commit or rollback; there is no
// unlock to call. Two keys that hash alike would merely make one employee wait for another.
constexpr QStringView kEmployeeLock = u"SELECT pg_advisory_xact_lock(hashtextextended(:LLAVE, 0))";

// The values a schedule binds. Each placeholder of a statement is resolved
// to one of them when the statement is prepared, by its name.
enum class Slot : std::uint8_t {
    Empr,
    Empl,
    Cont,
    Sec,
    Apla,
    Esta,
    Per,
    Desd,
    Hast,
    Indi,
    Fidi,
    Dias,
    Acum,
    Pago,
    Tdia,
    Usua,
    Hora,
    Llave,
    // kContract's columns, in its order, named as the columns they are
    // stored in.
    CodCcos,
    CodCarg,
    CodTnom,
    CodGpro,
    CodCenp,
    FecReso,
    CodArbo,
    IdeArbo,
    CodNiv1,
    CodNiv2,
    CodNiv3,
    CodNiv4,
    CodNiv5,
    CodNiv6,
    CodNiv7,
    RmtNive,
    CodVact,
    // Must stay last: it gives the size of the value array and the end of the contract's columns.
    Count,
};
constexpr std::size_t kSlots = static_cast<std::size_t>(Slot::Count);
// Parallel to Slot, entry for entry, because slotNamed turns the index of a name straight into a
// Slot: "SEC" at index 3 is Slot::Sec. A slot added to one must be added at the same place in the
// other.
constexpr std::array<QStringView, kSlots> kSlotNames = {
    u"EMPR",     u"EMPL",     u"CONT",     u"SEC",      u"APLA",     u"ESTA",     u"PER",
    u"DESD",     u"HAST",     u"INDI",     u"FIDI",     u"DIAS",     u"ACUM",     u"PAGO",
    u"TDIA",     u"USUA",     u"HORA",     u"LLAVE",    u"COD_CCOS", u"COD_CARG", u"COD_TNOM",
    u"COD_GPRO", u"COD_CENP", u"FEC_RESO", u"COD_ARBO", u"IDE_ARBO", u"COD_NIV1", u"COD_NIV2",
    u"COD_NIV3", u"COD_NIV4", u"COD_NIV5", u"COD_NIV6", u"COD_NIV7", u"RMT_NIVE", u"COD_VACT",
};
// 35 slots less the 18 before CodCcos gives 17, the number of columns kContract selects.
// readContract relies on this block being contiguous.
constexpr int kContractColumns = static_cast<int>(Slot::Count) - static_cast<int>(Slot::CodCcos);

// Runs while a statement is being prepared, so a placeholder without a slot raises an error before
// that statement is executed.
Slot slotNamed(const QString& name)
{
    const auto found = std::find_if(
        kSlotNames.begin(), kSlotNames.end(),
        [&name](QStringView slot) { return name.compare(slot, Qt::CaseInsensitive) == 0; });
    if (found == kSlotNames.end())
        throw rtl::EDatabaseError(
            QStringLiteral("La sentencia usa el parámetro %1, que no tiene valor.").arg(name));
    return static_cast<Slot>(found - kSlotNames.begin());
}

// The period or deferral a request schedules, as the database holds it.
struct Target {
    std::int16_t secEmpl = 0;
    std::int16_t perDisf = 0;
    rtl::DateTime accrualFrom = 0;
    rtl::DateTime accrualTo = 0;
    double pending = 0;
};

// A refusal's message; nothing when the schedule goes on.
using Refusal = std::optional<QString>;

// The day before the first anniversary, the month's last day standing in for
// a day the anniversary's month lacks (29 February).
rtl::DateTime yearEnd(rtl::DateTime first)
{
    // From 1 March 2023 the anniversary is 1 March 2024 and the result 29 February 2024. From 29
    // February 2024 the day is cut to 28 February 2025, giving 27 February 2025; without the cut,
    // EncodeDate would be asked for a date that does not exist.
    const rtl::DateParts d = rtl::DecodeDate(first);
    const int year = d.year + 1;
    return rtl::EncodeDate(year, d.month, std::min<int>(d.day, rtl::DaysInMonth(year, d.month))) -
           1;
}

// Another session holds the employee's lock past the session's lock_timeout:
// another clerk schedules him, or a run was suspended halfway.
QString employeeBusy(const VacationRequest& request)
{
    return QStringLiteral(
               "Se agotó la espera del bloqueo del empleado %1 de la empresa %2: otra sesión "
               "programa sus vacaciones o quedó detenida a medias. Vuelva a procesar el registro "
               "más tarde.")
        .arg(numberText(request.employee))
        .arg(request.company);
}

// Reads by position, so each query used with it must select sequence, period number, both accrual
// dates and pending days in that order.
Target targetOf(const QSqlQuery& row)
{
    return {static_cast<std::int16_t>(row.value(0).toInt()),
            static_cast<std::int16_t>(row.value(1).toInt()), row.value(2).toDouble(),
            row.value(3).toDouble(), row.value(4).toDouble()};
}

}  // namespace

// Each value is also the statement's index in the scheduler's cache, whose size is Count; new
// statements go before Count and need a case in textOf.
enum class VacationScheduler::Sql : std::uint8_t {
    Contract,
    CompanyCalendar,
    PeriodBySequence,
    PeriodByDates,
    OverlappingPeriod,
    HighestSequence,
    CreatePeriod,
    Deferral,
    ScheduledOrOverlapping,
    Insert,
    TakePeriodDays,
    TakeDeferralDays,
    EmployeeLock,
    Count,
};

QString VacationScheduler::textOf(Sql statement)
{
    switch (statement) {
        case Sql::Contract:
            return kContract.toString();
        case Sql::CompanyCalendar:
            return kCompanyCalendar.toString();
        case Sql::PeriodBySequence:
            return kPeriodColumns.toString() + kBySequence.toString();
        case Sql::PeriodByDates:
            return kPeriodColumns.toString() + kByDates.toString();
        case Sql::OverlappingPeriod:
            return kPeriodColumns.toString() + kOverlapping.toString();
        case Sql::HighestSequence:
            return kHighestSequence.toString();
        case Sql::CreatePeriod:
            return kCreatePeriod.toString();
        case Sql::Deferral:
            return kDeferral.toString();
        case Sql::ScheduledOrOverlapping:
            return kScheduledOrOverlapping.toString();
        case Sql::Insert:
            return kInsert.toString();
        case Sql::TakePeriodDays:
            return kTakePeriodDays.toString();
        case Sql::TakeDeferralDays:
            return kTakeDeferralDays.toString();
        case Sql::EmployeeLock:
            return kEmployeeLock.toString();
        case Sql::Count:
            break;
    }
    Q_UNREACHABLE();
}

// Keeps the resolved slots beside the statement, so names are looked up once per statement and not
// once per request.
struct VacationScheduler::Prepared {
    PreparedStatement statement;
    std::vector<Slot> bindings;  // the value of each placeholder, in binding order
};

// One request being stored, inside the caller's transaction, with the
// scheduler's prepared statements.
class VacationScheduler::Schedule {
public:
    // Loads what the request already tells. The sequence, the time, the lock key and the
    // contract's columns are set by later steps, and a slot not yet set would bind as NULL. The
    // request is held by reference and must outlive the run.
    Schedule(VacationScheduler& scheduler, const VacationRequest& request)
        : m_scheduler(scheduler), m_r(request)
    {
        const bool period = m_r.kind == VacationRequest::Kind::Period;
        set(Slot::Empr, m_r.company);
        set(Slot::Empl, m_r.employee);
        set(Slot::Cont, m_r.contract);
        set(Slot::Apla, m_r.secApla);
        set(Slot::Esta, m_r.estVaca);
        set(Slot::Per, m_r.perDisf);
        set(Slot::Desd, m_r.accrualFrom);
        set(Slot::Hast, m_r.accrualTo);
        set(Slot::Indi, m_r.firstDay);
        set(Slot::Fidi, m_r.lastDay);
        set(Slot::Dias, m_r.days);
        set(Slot::Acum, VacationScheduler::kProjectedDays);
        set(Slot::Pago, period ? QVariant(m_r.paymentDate) : QVariant());
        set(Slot::Tdia, m_r.dayKind.isEmpty() ? QVariant() : QVariant(m_r.dayKind));
        set(Slot::Usua, m_r.user);
    }

    // Each step in turn; the first refusal ends the schedule.
    Refusal run()
    {
        // Comes before any read, so that the pending days and scheduled vacations seen later
        // cannot be changed by another schedule of the same employee. The time is taken after it,
        // so a wait for the lock does not make the stored hour old.
        if (Refusal refusal = lockEmployee())
            return refusal;
        set(Slot::Hora, rtl::Now());
        using Step = Refusal (Schedule::*)();
        // The order carries dependencies: checkTarget needs the target that findTarget sets, and
        // store needs the values both leave in the slots. findTarget may already have inserted a
        // period when a later step refuses; that insert is not committed.
        for (const Step step : {&Schedule::readContract, &Schedule::checkFirstDayInCalendar,
                                &Schedule::findTarget, &Schedule::checkTarget, &Schedule::store}) {
            if (Refusal refusal = (this->*step)())
                return refusal;
        }
        return std::nullopt;
    }

private:
    void set(Slot slot, QVariant value)
    {
        m_values[static_cast<std::size_t>(slot)] = std::move(value);
    }

    // The statement with the schedule's values bound.
    QSqlQuery& bound(Sql statement)
    {
        // Binds each placeholder again on every use, so nothing remains from an earlier request
        // that used the same cached statement.
        Prepared& prepared = m_scheduler.prepared(statement);
        for (std::size_t i = 0; i < prepared.bindings.size(); ++i)
            bindValue(prepared.statement, static_cast<qsizetype>(i),
                      m_values[static_cast<std::size_t>(prepared.bindings[i])]);
        return prepared.statement.query;
    }
    // The query returned is the cached one, not a copy: finish it once its rows are read, and do
    // not run the same statement again while still reading them.
    QSqlQuery& select(Sql statement)
    {
        QSqlQuery& query = bound(statement);
        execute(query);
        return query;
    }
    void run(Sql statement) { select(statement).finish(); }

    // What `read` makes of the first row of a query, which is then released;
    // nothing when there is no row.
    template <typename Read>
    auto firstRow(Sql statement, Read read)
        -> std::optional<decltype(read(std::declval<QSqlQuery&>()))>
    {
        // `read` must take its values out of the row, because the query is finished before the
        // result is returned. When `read` itself returns an optional, the result is nested: the
        // outer level says whether there was a row, the inner whether it held a value.
        QSqlQuery& query = select(statement);
        std::optional<decltype(read(query))> row;
        if (query.next())
            row = read(query);
        query.finish();
        return row;
    }

    // "período 3" or "aplazamiento 2 del período 3", for messages.
    QString described() const
    {
        // Uses the target's sequence, not the request's, so it makes sense only once findTarget
        // has succeeded.
        return m_r.kind == VacationRequest::Kind::Period
                   ? QStringLiteral("período %1").arg(m_target.secEmpl)
                   : QStringLiteral("aplazamiento %1 del período %2")
                         .arg(m_r.secApla)
                         .arg(m_target.secEmpl);
    }
    QString alreadyScheduled() const
    {
        return QStringLiteral("El %1 ya tiene vacaciones programadas.").arg(described());
    }

    // On PostgreSQL, two schedules of one employee are served one after the
    // other.
    Refusal lockEmployee()
    {
        if (m_scheduler.m_dialect != Dialect::PostgreSql)
            return std::nullopt;
        set(Slot::Llave, QStringLiteral("MNmPvaca vacaciones %1 %2")
                             .arg(m_r.company)
                             .arg(QString::number(m_r.employee, 'f', 0)));
        // The key is built from company and employee, such as "MNmPvaca vacaciones 1 1234567". The
        // fixed format with no decimals keeps every digit; the default one would give 1.23457e+06
        // and make different employees share a key.
        QSqlQuery& lock = bound(Sql::EmployeeLock);
        // Uses bound and execute separately, not select, because the handler needs the query to
        // ask what kind of error it was. Only an expired lock wait becomes a refusal; other errors
        // go on to the caller.
        try {
            execute(lock);
        } catch (const rtl::EDatabaseError&) {
            if (waitLimitOf(lock.lastError()) == WaitLimit::Lock)
                return employeeBusy(m_r);
            throw;
        }
        // Frees the statement's result, not the lock, which lasts until the transaction ends.
        lock.finish();
        return std::nullopt;
    }

    // The contract's organisation data and the company's vacation type, into
    // the values of the insert.
    Refusal readContract()
    {
        // The lambda stores the columns as a side effect; its true only marks that a row was
        // found. A company without an NM_PARCO row still gets one, with a NULL vacation type,
        // because of the left join.
        const auto found = firstRow(Sql::Contract, [this](const QSqlQuery& row) {
            for (int i = 0; i < kContractColumns; ++i)
                set(static_cast<Slot>(static_cast<int>(Slot::CodCcos) + i), row.value(i));
            return true;
        });
        if (!found) {
            return QStringLiteral("No existe el contrato %1 del empleado %2 en la empresa %3.")
                .arg(m_r.contract, numberText(m_r.employee))
                .arg(m_r.company);
        }
        return std::nullopt;
    }

    // A client computes the last day over the company's calendar, so a first
    // day outside it is a client's mistake (a mistyped year) that would
    // store days no calendar counts.
    Refusal checkFirstDayInCalendar()
    {
        const auto span = firstRow(Sql::CompanyCalendar, [](const QSqlQuery& row) {
            return row.value(0).isNull()
                       ? std::optional<std::pair<double, double>>()
                       : std::pair(row.value(0).toDouble(), row.value(1).toDouble());
        });
        // The query yields a row of NULLs for a company without calendars, so the usual sign of
        // that case is the inner optional being empty.
        if (!span || !*span) {
            return QStringLiteral(
                       "La empresa %1 no tiene calendario: no se pueden programar "
                       "vacaciones.")
                .arg(m_r.company);
        }
        const auto [first, last] = **span;
        // Both limits belong to the calendar, so its first and last day are accepted.
        if (m_r.firstDay < first || m_r.firstDay > last) {
            return QStringLiteral(
                       "La fecha inicial de disfrute (%1) está fuera del calendario de "
                       "la empresa %2, que va del %3 al %4.")
                .arg(dateText(m_r.firstDay))
                .arg(m_r.company)
                .arg(dateText(first), dateText(last));
        }
        return std::nullopt;
    }

    Refusal findTarget()
    {
        return m_r.kind == VacationRequest::Kind::Period ? findPeriod() : findDeferral();
    }

    Refusal findPeriod()
    {
        set(Slot::Sec, m_r.secEmpl);
        // The request's sequence is trusted only if its accrual dates match too. If sequence 5
        // holds other dates, the period is sought by dates and may turn out to be sequence 4; only
        // when that also fails is it created as a projected one.
        const std::optional<Target> bySequence = firstRow(Sql::PeriodBySequence, targetOf);
        if (bySequence && bySequence->accrualFrom == m_r.accrualFrom &&
            bySequence->accrualTo == m_r.accrualTo) {
            m_target = *bySequence;
            return std::nullopt;
        }
        if (const std::optional<Target> byDates = firstRow(Sql::PeriodByDates, targetOf)) {
            m_target = *byDates;
            return std::nullopt;
        }
        return createProjected();
    }

    QString accrualText() const
    {
        return QStringLiteral("del %1 al %2")
            .arg(dateText(m_r.accrualFrom), dateText(m_r.accrualTo));
    }

    // Adds a period that has not been accrued yet. It must follow at least one existing period,
    // last exactly a year and cross none of the employee's periods; the insert runs after all
    // these checks pass.
    Refusal createProjected()
    {
        const auto highest = firstRow(Sql::HighestSequence, [](const QSqlQuery& row) {
            return row.value(0).isNull() ? std::optional<int>() : row.value(0).toInt();
        });
        // The first test is for no row, the second for the NULL that MAX gives an employee without
        // periods.
        if (!highest || !*highest) {
            return QStringLiteral(
                       "El período %1 no existe y el empleado no tiene períodos causados de "
                       "los que proyectarlo.")
                .arg(accrualText());
        }
        // The comparison is exact: a period from 1 January 2025 must end on 31 December 2025, and
        // a day more or less is refused.
        if (m_r.accrualTo != yearEnd(m_r.accrualFrom)) {
            return QStringLiteral(
                       "El período %1 no existe y no es un período proyectado de un año.")
                .arg(accrualText());
        }
        const auto overlapping = firstRow(
            Sql::OverlappingPeriod, [](const QSqlQuery& row) { return row.value(0).toInt(); });
        if (overlapping) {
            return QStringLiteral(
                       "El período proyectado %1 se cruza con el período %2 del empleado.")
                .arg(accrualText())
                .arg(*overlapping);
        }
        // Calculated as an int so that 32767 + 1 is seen as 32768 and refused, instead of
        // overflowing the 16-bit sequence.
        const int next = **highest + 1;
        if (next > std::numeric_limits<std::int16_t>::max())
            return QStringLiteral("El empleado no admite más períodos.");
        set(Slot::Sec, next);
        run(Sql::CreatePeriod);
        // Mirrors the row just inserted, so it need not be read back: nothing is taken yet, hence
        // all projected days are pending.
        m_target = {static_cast<std::int16_t>(next), m_r.perDisf, m_r.accrualFrom, m_r.accrualTo,
                    VacationScheduler::kProjectedDays};
        return std::nullopt;
    }

    Refusal findDeferral()
    {
        set(Slot::Sec, m_r.secEmpl);
        // A deferral is never created here; it must exist under exactly this period and deferral
        // sequence.
        const std::optional<Target> deferral = firstRow(Sql::Deferral, targetOf);
        if (!deferral) {
            return QStringLiteral("No existe el aplazamiento %1 del período %2 del empleado %3.")
                .arg(m_r.secApla)
                .arg(m_r.secEmpl)
                .arg(numberText(m_r.employee));
        }
        m_target = *deferral;
        return std::nullopt;
    }

    // The target's own sequence, period number and accrual dates are the
    // ones checked and stored from here on.
    Refusal checkTarget()
    {
        set(Slot::Sec, m_target.secEmpl);
        set(Slot::Per, m_target.perDisf);
        set(Slot::Desd, m_target.accrualFrom);
        set(Slot::Hast, m_target.accrualTo);
        // Searches with the target's sequence, which differs from the request's when the period
        // was found by dates or created.
        QSqlQuery& scheduled = select(Sql::ScheduledOrOverlapping);
        bool same = false;
        bool overlapping = false;
        while (scheduled.next()) {
            // A row counts as the same vacation when both sequences match; for a period the
            // deferral sequence is 0. Any other row was returned because its days cross the
            // request's. Both flags are gathered over all rows so that the answer does not depend
            // on their order.
            const bool isThis = scheduled.value(0).toInt() == m_target.secEmpl &&
                                scheduled.value(1).toInt() == m_r.secApla;
            same = same || isThis;
            overlapping = overlapping || !isThis;
        }
        scheduled.finish();
        if (same)
            return alreadyScheduled();
        // The tolerance absorbs rounding: 7.5 days against 7.4999999999 pending pass, while 7.5
        // against 7 are refused. Pending days below zero are shown as 0 in the message.
        if (m_r.days > m_target.pending + kDayTolerance) {
            return QStringLiteral(
                       "Los días a programar (%1) superan los días pendientes (%2) del %3.")
                .arg(numberText(m_r.days), numberText(std::max(m_target.pending, 0.0)),
                     described());
        }
        // The table's guard would refuse it too, but on PostgreSQL a failed
        // statement spoils the transaction; asking first keeps the refusal clean.
        if (overlapping)
            return kOverlapMessage.toString();
        return std::nullopt;
    }

    // The scheduled vacation, then its days taken from the period or deferral.
    Refusal store()
    {
        // Executed directly, not through select, so that a failure can be classified from the
        // query's own error.
        QSqlQuery& insert = bound(Sql::Insert);
        if (!insert.exec()) {
            // Conflicts with an existing row get the same messages as in checkTarget, whichever of
            // the two finds them.
            switch (scheduleConflictOf(insert.lastError())) {
                case ScheduleConflict::Overlap:
                    return kOverlapMessage.toString();
                case ScheduleConflict::AlreadyScheduled:
                    return alreadyScheduled();
                case ScheduleConflict::None:
                    break;
            }
            // Not a refusal: nothing the request asked for explains it.
            throw rtl::EDatabaseError(
                QStringLiteral("No se pudieron guardar las vacaciones programadas: %1")
                    .arg(failureText(insert.lastError())));
        }
        // Runs only after the insert succeeded and in the same transaction, so the vacation and
        // the days taken are committed together. A deferral's days come off the deferral, leaving
        // the period's own count as it was.
        run(m_r.kind == VacationRequest::Kind::Period ? Sql::TakePeriodDays
                                                      : Sql::TakeDeferralDays);
        return std::nullopt;
    }

    VacationScheduler& m_scheduler;
    const VacationRequest& m_r;
    // Indexed by Slot; the steps pass values to the statements through it.
    std::array<QVariant, kSlots> m_values;
    // Set by findTarget; its default values mean nothing before that.
    Target m_target;
};

// The cache starts with an empty entry for each statement; nothing is prepared until a request
// needs it.
VacationScheduler::VacationScheduler(QSqlDatabase db)
    : m_db(std::move(db)),
      m_dialect(dialectOf(m_db)),
      m_prepared(static_cast<std::size_t>(Sql::Count))
{
}

// Defined here because destroying the cached entries needs the complete Prepared type, which
// exists only in this file.
VacationScheduler::~VacationScheduler() = default;

// Returns nothing on success and the message on refusal. The commit is reached only when every
// step has passed, so a refusal or an exception leaves with the transaction uncommitted.
std::optional<QString> VacationScheduler::schedule(const VacationRequest& request)
{
    Transaction transaction(m_db);
    if (Refusal refusal = Schedule(*this, request).run())
        return refusal;
    transaction.commit();
    return std::nullopt;
}

VacationScheduler::Prepared& VacationScheduler::prepared(Sql statement)
{
    // Taken by reference so that filling it below fills the cache itself.
    std::unique_ptr<Prepared>& entry = m_prepared[static_cast<std::size_t>(statement)];
    if (!entry) {
        PreparedStatement prepared = prepareStatement(m_db, textOf(statement));
        // The slots are resolved before the entry is stored: if a name is unknown, the exception
        // leaves the entry empty and not half prepared.
        std::vector<Slot> bindings;
        bindings.reserve(static_cast<std::size_t>(prepared.names.size()));
        for (const QString& name : std::as_const(prepared.names))
            bindings.push_back(slotNamed(name));
        // Each entry has its own allocation, so the reference returned stays valid while other
        // statements are prepared.
        entry = std::make_unique<Prepared>(Prepared{std::move(prepared), std::move(bindings)});
    }
    return *entry;
}

}  // namespace appserver
