#include "appserver/MNmPvaca/VacationScheduler.h"

#include <QHash>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <limits>

#include "appserver/MNmPvaca/BoundStatement.h"
#include "appserver/MNmPvaca/ScheduleConflict.h"
#include "appserver/MNmPvaca/ServerFormat.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace appserver {
namespace {

using Values = QHash<QString, QVariant>;

// Days are floating numbers; a difference below this is rounding, not a day.
constexpr double kDayTolerance = 1e-9;

// The contract's organisation data and the company's vacation type, named as
// the columns they are stored in.
constexpr QStringView kContract =
    u"SELECT C.COD_CCOS, C.COD_CARG, C.COD_TNOM, C.COD_GPRO, C.COD_CENP, C.FEC_RESO, C.COD_ARBO, "
    u"C.IDE_ARBO, C.COD_NIV1, C.COD_NIV2, C.COD_NIV3, C.COD_NIV4, C.COD_NIV5, C.COD_NIV6, "
    u"C.COD_NIV7, C.RMT_NIVE, P.COD_VACT FROM NM_CONTR C LEFT JOIN NM_PARCO P ON P.COD_EMPR = "
    u"C.COD_EMPR WHERE C.COD_EMPR = :EMPR AND C.COD_EMPL = :EMPL AND C.NRO_CONT = :CONT";

// The first and last day of the company's calendars.
constexpr QStringView kCompanyCalendar =
    u"SELECT MIN(FEC_CALE), MAX(FEC_CALE) FROM GN_CALEN WHERE COD_EMPR = :EMPR";

constexpr QStringView kPeriodColumns =
    u"SELECT SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, DIA_ACUM - DIA_TOMT FROM NM_VACAC "
    u"WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL ";
constexpr QStringView kBySequence = u"AND SEC_EMPL = :SEC";
constexpr QStringView kByDates =
    u"AND FEC_CAU1 = :DESD AND FEC_CAU2 = :HAST ORDER BY SEC_EMPL DESC";
constexpr QStringView kOverlapping =
    u"AND FEC_CAU1 <= :HAST AND FEC_CAU2 >= :DESD ORDER BY SEC_EMPL";
constexpr QStringView kHighestSequence =
    u"SELECT MAX(SEC_EMPL) FROM NM_VACAC WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL";
constexpr QStringView kCreatePeriod =
    u"INSERT INTO NM_VACAC (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, "
    u"DIA_ACUM, DIA_TOMT, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:EMPR, :EMPL, :CONT, :SEC, :PER, "
    u":DESD, :HAST, :DIAS, 0, :USUA, :HORA, 'A')";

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
constexpr QStringView kInsert =
    u"INSERT INTO NM_PROVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, SEC_APLA, EST_VACA, PER_DISF, "
    u"FEC_DESD, FEC_HAST, FEC_INDI, FEC_FIDI, DIA_DISF, FEC_PAGO, COD_VACT, TIP_DIAS, COD_CCOS, "
    u"COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO, COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, "
    u"COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE, ACT_USUA, ACT_HORA, ACT_ESTA) "
    u"VALUES (:EMPR, :EMPL, :CONT, :SEC, :APLA, :ESTA, :PER, :DESD, :HAST, :INDI, :FIDI, :DIAS, "
    u":PAGO, :COD_VACT, :TDIA, :COD_CCOS, :COD_CARG, :COD_TNOM, :COD_GPRO, :COD_CENP, :FEC_RESO, "
    u":COD_ARBO, :IDE_ARBO, :COD_NIV1, :COD_NIV2, :COD_NIV3, :COD_NIV4, :COD_NIV5, :COD_NIV6, "
    u":COD_NIV7, :RMT_NIVE, :USUA, :HORA, 'A')";
constexpr QStringView kTakePeriodDays =
    u"UPDATE NM_VACAC SET DIA_TOMT = DIA_TOMT + :DIAS, ACT_USUA = :USUA, ACT_HORA = :HORA "
    u"WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL AND SEC_EMPL = :SEC";
constexpr QStringView kTakeDeferralDays =
    u"UPDATE NM_APLVA SET DIA_TOMA = DIA_TOMA + :DIAS, ACT_USUA = :USUA, ACT_HORA = :HORA "
    u"WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL AND SEC_EMPL = :SEC AND SEC_APLA = :APLA";

constexpr QStringView kEmployeeLock = u"SELECT pg_advisory_xact_lock(hashtextextended(:LLAVE, 0))";

// The period or deferral a request schedules, as the database holds it.
struct Target {
    std::int16_t secEmpl = 0;
    std::int16_t perDisf = 0;
    rtl::DateTime accrualFrom = 0;
    rtl::DateTime accrualTo = 0;
    double pending = 0;
};

[[noreturn]] void refuse(const QString& message)
{
    throw rtl::EDatabaseError(message);
}

// The day before the first anniversary, the month's last day standing in for
// a day the anniversary's month lacks (29 February).
rtl::DateTime yearEnd(rtl::DateTime first)
{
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

Target targetOf(const QSqlRecord& row)
{
    return {static_cast<std::int16_t>(row.value(0).toInt()),
            static_cast<std::int16_t>(row.value(1).toInt()), row.value(2).toDouble(),
            row.value(3).toDouble(), row.value(4).toDouble()};
}

}  // namespace

// One request being stored, inside the caller's transaction, with the
// scheduler's prepared statements.
class VacationScheduler::Schedule {
public:
    Schedule(VacationScheduler& scheduler, const VacationRequest& request)
        : m_scheduler(scheduler), m_r(request), m_now(rtl::Now())
    {
    }

    void run()
    {
        const QSqlRecord contract = contractRow();
        checkFirstDayInCalendar();
        const Target target = m_r.kind == VacationRequest::Kind::Period ? period() : deferral();
        QSqlQuery& scheduled = select(kScheduledOrOverlapping, {{u"SEC"_s, target.secEmpl},
                                                                {u"APLA"_s, m_r.secApla},
                                                                {u"INDI"_s, m_r.firstDay},
                                                                {u"FIDI"_s, m_r.lastDay}});
        bool same = false;
        bool overlapping = false;
        while (scheduled.next()) {
            const bool isThis = scheduled.value(0).toInt() == target.secEmpl &&
                                scheduled.value(1).toInt() == m_r.secApla;
            same = same || isThis;
            overlapping = overlapping || !isThis;
        }
        scheduled.finish();
        if (same)
            refuse(alreadyScheduled(target));
        if (m_r.days > target.pending + kDayTolerance) {
            refuse(
                QStringLiteral("Los días a programar (%1) superan los días pendientes (%2) del %3.")
                    .arg(numberText(m_r.days), numberText(std::max(target.pending, 0.0)),
                         described(target)));
        }
        // The table's guard would refuse it too, but on PostgreSQL a failed
        // statement spoils the transaction; asking first keeps the refusal clean.
        if (overlapping)
            refuse(kOverlapMessage.toString());
        insert(target, contract);
        run(m_r.kind == VacationRequest::Kind::Period ? kTakePeriodDays : kTakeDeferralDays,
            {{u"SEC"_s, target.secEmpl},
             {u"APLA"_s, m_r.secApla},
             {u"DIAS"_s, m_r.days},
             {u"USUA"_s, m_r.user},
             {u"HORA"_s, m_now}});
    }

private:
    // The statement, prepared once per scheduler, bound with the request's
    // company and employee and `more` (upper-case names).
    PreparedStatement& bound(QStringView text, const Values& more)
    {
        PreparedStatement& statement = m_scheduler.statement(text);
        for (qsizetype i = 0; i < statement.names.size(); ++i) {
            const QString& name = statement.names[i];
            QVariant value;
            if (name == u"EMPR")
                value = m_r.company;
            else if (name == u"EMPL")
                value = m_r.employee;
            else if (const auto given = more.find(name); given != more.end())
                value = *given;
            else
                refuse(QStringLiteral("La sentencia usa el parámetro %1, que no tiene valor.")
                           .arg(name));
            statement.query.bindValue(static_cast<int>(i), value);
        }
        return statement;
    }
    QSqlQuery& select(QStringView statement, const Values& more = {})
    {
        QSqlQuery& query = bound(statement, more).query;
        execute(query);
        return query;
    }
    void run(QStringView statement, const Values& more) { select(statement, more).finish(); }

    // "período 3" or "aplazamiento 2 del período 3", for messages.
    QString described(const Target& target) const
    {
        return m_r.kind == VacationRequest::Kind::Period
                   ? QStringLiteral("período %1").arg(target.secEmpl)
                   : QStringLiteral("aplazamiento %1 del período %2")
                         .arg(m_r.secApla)
                         .arg(target.secEmpl);
    }
    QString alreadyScheduled(const Target& target) const
    {
        return QStringLiteral("El %1 ya tiene vacaciones programadas.").arg(described(target));
    }

    // The first row of a query, read and released; an empty record when there is none.
    QSqlRecord firstRow(QStringView statement, const Values& more = {})
    {
        QSqlQuery& query = select(statement, more);
        const QSqlRecord row = query.next() ? query.record() : QSqlRecord();
        query.finish();
        return row;
    }

    QSqlRecord contractRow()
    {
        const QSqlRecord row = firstRow(kContract, {{u"CONT"_s, m_r.contract}});
        if (row.isEmpty()) {
            refuse(QStringLiteral("No existe el contrato %1 del empleado %2 en la empresa %3.")
                       .arg(m_r.contract, numberText(m_r.employee))
                       .arg(m_r.company));
        }
        return row;
    }

    // A client computes the last day over the company's calendar, so a first
    // day outside it is a client's mistake (a mistyped year) that would
    // store days no calendar counts.
    void checkFirstDayInCalendar()
    {
        const QSqlRecord span = firstRow(kCompanyCalendar);
        if (span.isEmpty() || span.value(0).isNull()) {
            refuse(QStringLiteral("La empresa %1 no tiene calendario: no se pueden programar "
                                  "vacaciones.")
                       .arg(m_r.company));
        }
        const rtl::DateTime first = span.value(0).toDouble();
        const rtl::DateTime last = span.value(1).toDouble();
        if (m_r.firstDay < first || m_r.firstDay > last) {
            refuse(QStringLiteral("La fecha inicial de disfrute (%1) está fuera del calendario de "
                                  "la empresa %2, que va del %3 al %4.")
                       .arg(dateText(m_r.firstDay))
                       .arg(m_r.company)
                       .arg(dateText(first), dateText(last)));
        }
    }

    Target period()
    {
        const QSqlRecord bySequence =
            firstRow(kPeriodColumns.toString() + kBySequence.toString(), {{u"SEC"_s, m_r.secEmpl}});
        if (!bySequence.isEmpty()) {
            const Target found = targetOf(bySequence);
            if (found.accrualFrom == m_r.accrualFrom && found.accrualTo == m_r.accrualTo)
                return found;
        }
        const QSqlRecord byDates =
            firstRow(kPeriodColumns.toString() + kByDates.toString(), accrual());
        return byDates.isEmpty() ? projected() : targetOf(byDates);
    }

    Values accrual() const { return {{u"DESD"_s, m_r.accrualFrom}, {u"HAST"_s, m_r.accrualTo}}; }

    QString accrualText() const
    {
        return QStringLiteral("del %1 al %2")
            .arg(dateText(m_r.accrualFrom), dateText(m_r.accrualTo));
    }

    Target projected()
    {
        const QSqlRecord highest = firstRow(kHighestSequence);
        if (highest.isEmpty() || highest.value(0).isNull()) {
            refuse(QStringLiteral(
                       "El período %1 no existe y el empleado no tiene períodos causados de "
                       "los que proyectarlo.")
                       .arg(accrualText()));
        }
        if (m_r.accrualTo != yearEnd(m_r.accrualFrom)) {
            refuse(
                QStringLiteral("El período %1 no existe y no es un período proyectado de un año.")
                    .arg(accrualText()));
        }
        const QSqlRecord overlapping =
            firstRow(kPeriodColumns.toString() + kOverlapping.toString(), accrual());
        if (!overlapping.isEmpty()) {
            refuse(
                QStringLiteral("El período proyectado %1 se cruza con el período %2 del empleado.")
                    .arg(accrualText())
                    .arg(overlapping.value(0).toInt()));
        }
        const int next = highest.value(0).toInt() + 1;
        if (next > std::numeric_limits<std::int16_t>::max())
            refuse(QStringLiteral("El empleado no admite más períodos."));
        Values values = accrual();
        values.insert(u"CONT"_s, m_r.contract);
        values.insert(u"SEC"_s, next);
        values.insert(u"PER"_s, m_r.perDisf);
        values.insert(u"DIAS"_s, VacationScheduler::kProjectedDays);
        values.insert(u"USUA"_s, m_r.user);
        values.insert(u"HORA"_s, m_now);
        run(kCreatePeriod, values);
        return {static_cast<std::int16_t>(next), m_r.perDisf, m_r.accrualFrom, m_r.accrualTo,
                VacationScheduler::kProjectedDays};
    }

    Target deferral()
    {
        const QSqlRecord row =
            firstRow(kDeferral, {{u"SEC"_s, m_r.secEmpl}, {u"APLA"_s, m_r.secApla}});
        if (row.isEmpty()) {
            refuse(QStringLiteral("No existe el aplazamiento %1 del período %2 del empleado %3.")
                       .arg(m_r.secApla)
                       .arg(m_r.secEmpl)
                       .arg(numberText(m_r.employee)));
        }
        return targetOf(row);
    }

    void insert(const Target& target, const QSqlRecord& contract)
    {
        const bool period = m_r.kind == VacationRequest::Kind::Period;
        Values values{
            {u"CONT"_s, m_r.contract},
            {u"SEC"_s, target.secEmpl},
            {u"APLA"_s, m_r.secApla},
            {u"ESTA"_s, m_r.estVaca},
            {u"PER"_s, target.perDisf},
            {u"DESD"_s, target.accrualFrom},
            {u"HAST"_s, target.accrualTo},
            {u"INDI"_s, m_r.firstDay},
            {u"FIDI"_s, m_r.lastDay},
            {u"DIAS"_s, m_r.days},
            {u"PAGO"_s, period ? QVariant(m_r.paymentDate) : QVariant()},
            {u"TDIA"_s, m_r.dayKind.isEmpty() ? QVariant() : QVariant(m_r.dayKind)},
            {u"USUA"_s, m_r.user},
            {u"HORA"_s, m_now},
        };
        // PostgreSQL names result columns in lower case.
        for (int i = 0; i < contract.count(); ++i)
            values.insert(contract.fieldName(i).toUpper(), contract.value(i));
        QSqlQuery& query = bound(kInsert, values).query;
        if (query.exec())
            return;
        switch (scheduleConflictOf(query.lastError())) {
            case ScheduleConflict::Overlap:
                refuse(kOverlapMessage.toString());
            case ScheduleConflict::AlreadyScheduled:
                refuse(alreadyScheduled(target));
            case ScheduleConflict::None:
                break;
        }
        refuse(QStringLiteral("No se pudieron guardar las vacaciones programadas: %1")
                   .arg(failureText(query.lastError())));
    }

    VacationScheduler& m_scheduler;
    const VacationRequest& m_r;
    rtl::DateTime m_now;
};

VacationScheduler::VacationScheduler(QSqlDatabase db)
    : m_db(std::move(db)), m_dialect(dialectOf(m_db))
{
}

VacationScheduler::~VacationScheduler() = default;

void VacationScheduler::schedule(const VacationRequest& request)
{
    Transaction transaction(m_db);
    if (m_dialect == Dialect::PostgreSql) {
        const QString key = QStringLiteral("MNmPvaca vacaciones %1 %2")
                                .arg(request.company)
                                .arg(QString::number(request.employee, 'f', 0));
        PreparedStatement& lock = statement(kEmployeeLock);
        try {
            runPrepared(lock, [&key](const QString&) { return QVariant(key); });
        } catch (const rtl::EDatabaseError&) {
            if (waitLimitOf(lock.query.lastError()) == WaitLimit::Lock)
                refuse(employeeBusy(request));
            throw;
        }
        lock.query.finish();
    }
    Schedule(*this, request).run();
    transaction.commit();
}

PreparedStatement& VacationScheduler::statement(QStringView text)
{
    auto found = m_statements.find(text.toString());
    if (found == m_statements.end())
        found =
            m_statements.emplace(text.toString(), prepareStatement(m_db, text.toString())).first;
    return found->second;
}

}  // namespace appserver
