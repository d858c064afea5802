/*
 * Marks the days of a holiday file in a company's calendars. For each calendar, Import asks the
 * database for its first and last year, has the file list its days between them, then reads each
 * day's row and updates it only if it is not a holiday yet. One set of named values serves the
 * three prepared statements. The commit follows the last calendar, so an exception on the way
 * never reaches it.
 */
#include "appserver/MNmPvaca/HolidayImport.h"

#include <QHash>

#include "appserver/MNmPvaca/BoundStatement.h"
#include "appserver/MNmPvaca/Sql.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace appserver {
namespace {

constexpr QStringView kCalendarSpan =
    u"SELECT MIN(FEC_CALE), MAX(FEC_CALE) FROM GN_CALEN WHERE COD_EMPR = :EMPR AND "
    u"COD_TIPC = :TIPC";
constexpr QStringView kCalendarDay =
    u"SELECT TIP_DIAS, IND_LABO FROM GN_CALEN WHERE COD_EMPR = :EMPR AND COD_TIPC = :TIPC AND "
    u"FEC_CALE = :FECH";
constexpr QStringView kMarkHoliday =
    u"UPDATE GN_CALEN SET TIP_DIAS = 'F', IND_LABO = 'N', ACT_USUA = :USUA, ACT_HORA = :HORA "
    u"WHERE COD_EMPR = :EMPR AND COD_TIPC = :TIPC AND FEC_CALE = :FECH";

// One import's statements, prepared once and run for every day.
class Import {
public:
    Import(const QSqlDatabase& db, int company, const QString& user)
        : m_company(company),
          m_user(user),
          m_now(rtl::Now()),
          m_span(prepareStatement(db, kCalendarSpan.toString())),
          m_day(prepareStatement(db, kCalendarDay.toString())),
          m_mark(prepareStatement(db, kMarkHoliday.toString()))
    {
    }

    void mark(const HolidayFile& file, int calendar, HolidayImportSummary& summary)
    {
        // Whole years are asked for: a calendar from 15/03/2024 to 30/06/2025 gives 2024 and 2025,
        // so a file day of 01/01/2024 is listed, finds no row and raises below.
        const auto [firstYear, lastYear] = years(calendar);
        for (const QDate& day : file.days(firstYear, lastYear)) {
            const QVariant date = rtl::fromQDate(day);
            runPrepared(m_day, values(calendar, date));
            // An UPDATE that matches no row is no error in SQL, so this read is what detects a day
            // the calendar lacks.
            if (!m_day.query.next()) {
                throw rtl::Exception(
                    QStringLiteral("El calendario %1 de la empresa %2 no tiene el día %3.")
                        .arg(calendar)
                        .arg(m_company)
                        .arg(day.toString(QStringLiteral("dd/MM/yyyy"))));
            }
            // Both columns must agree: a day with "F" but another IND_LABO is updated and counted
            // as changed. Trimming lets blank-padded values match.
            const bool holiday = m_day.query.value(0).toString().trimmed() == u"F" &&
                                 m_day.query.value(1).toString().trimmed() == u"N";
            m_day.query.finish();
            if (holiday) {
                ++summary.alreadyHolidays;
                continue;
            }
            runPrepared(m_mark, values(calendar, date));
            ++summary.changed;
        }
    }

private:
    // The first and last year of the calendar's days.
    std::pair<int, int> years(int calendar)
    {
        runPrepared(m_span, values(calendar, {}));
        // MIN and MAX without GROUP BY give one row even when nothing matches, so a null, not a
        // missing row, tells that the calendar has no days.
        const bool found = m_span.query.next() && !m_span.query.value(0).isNull();
        const QDate first = found ? rtl::toQDate(m_span.query.value(0).toDouble()) : QDate();
        const QDate last = found ? rtl::toQDate(m_span.query.value(1).toDouble()) : QDate();
        m_span.query.finish();
        if (!found) {
            throw rtl::Exception(QStringLiteral("La empresa %1 no tiene el calendario %2.")
                                     .arg(m_company)
                                     .arg(calendar));
        }
        return {first.year(), last.year()};
    }

    ValueOf values(int calendar, const QVariant& date) const
    {
        return valuesByName({{QStringLiteral("EMPR"), m_company},
                             {QStringLiteral("TIPC"), calendar},
                             {QStringLiteral("FECH"), date},
                             {QStringLiteral("USUA"), m_user},
                             {QStringLiteral("HORA"), m_now}});
    }

    int m_company;
    QString m_user;
    // Taken once, so every row of an import carries the same ACT_HORA.
    rtl::DateTime m_now;
    PreparedStatement m_span;
    PreparedStatement m_day;
    PreparedStatement m_mark;
};

}  // namespace

HolidayImportSummary importHolidays(const QSqlDatabase& db, const HolidayFile& file, int company,
                                    const std::vector<int>& calendars, const QString& user)
{
    Transaction transaction(db);
    Import import(db, company, user);
    HolidayImportSummary summary;
    // The counts add up over the calendars: one holiday changed in two calendars counts twice.
    for (int calendar : calendars)
        import.mark(file, calendar, summary);
    transaction.commit();
    return summary;
}

}  // namespace appserver
