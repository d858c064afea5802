/*
 * Fills an empty database with demo rows that depend on nothing but the seed, the counts and the
 * reference day. Seeder checks those inputs, then its run() creates the schema and loads the rows
 * in one transaction. The Generator inside it writes the reference rows, then each company with
 * its groups and calendar, then employees until the company's share of contracts is used up.
 * Contracts come first for an employee, because the vacation periods and deferrals are worked out
 * from them. One random sequence serves the whole run, so adding, dropping or moving a draw
 * changes the rows that follow.
 */
#include "appserver/MNmPvaca/Seeder.h"

#include <QSqlQuery>

#include <cmath>
#include <set>
#include <vector>

#include "appserver/MNmPvaca/BatchInsert.h"
#include "appserver/MNmPvaca/DemoNames.h"
#include "appserver/MNmPvaca/Holidays.h"
#include "appserver/MNmPvaca/Logo.h"
#include "appserver/MNmPvaca/Prng.h"
#include "appserver/MNmPvaca/Schema.h"
#include "appserver/MNmPvaca/Sql.h"
#include "appserver/MNmPvaca/Tables.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace appserver {
namespace {

// The largest company number that still fits the four digits of the "EMP0001" code made in
// makeCompany.
constexpr int kMaxCompanies = 9999;
constexpr int kMaxContracts = 5'000'000;
constexpr int kColombia = 57;
constexpr int kVacationCalendar = 1;
// Has to lie above the numbers given to demo::groupNames(), which count from 1, or a company would
// have two groups with one number.
constexpr int kGroupWithoutCalendar = 9;
constexpr int kVacationConcept = 140;
// Vacation days accrued by a full period of one year; a part period gets a share of it in
// periodsOf.
constexpr double kDaysPerYear = 15.0;
// Salaries from here on are paid as integral salaries (TIP_SALA "I").
constexpr double kIntegralSalaryFrom = 9'000'000.0;
constexpr QStringView kProgram = u"MNmPvaca";
constexpr QStringView kSeedUser = u"SEMILLA";

// Deterministic shares of the employees of a company, by their position in it,
// so that even a small database has every kind of row the module meets.
constexpr int kLongNameEvery = 40;      // position 0, 40, 80...
// Each share is a pair: the position modulo "Every" is compared with "At". The different "At"
// values keep the special cases from all falling on the first employees.
constexpr int kWithoutNamesEvery = 30;  // position 7, 37...
constexpr int kWithoutNamesAt = 7;
constexpr int kDeferralEvery = 5;
constexpr int kReaccruedEvery = 50;
constexpr int kReaccruedAt = 11;
constexpr int kNoCalendarGroupEvery = 200;
constexpr int kNoCalendarGroupAt = 13;
constexpr int kNoGroupEvery = 300;
constexpr int kNoGroupAt = 17;
// These two are single positions and not shares: the second employee of a company is the one given
// two contracts, if there is room, and the third is the one made inactive.
constexpr int kTwoContractsAt = 1;
constexpr int kInactiveAt = 2;

struct Country {
    int code;
    QStringView name;
    QStringView abbreviation;
    int currency;
};
constexpr Country kCountries[] = {
    {0, u"NO APLICA", u"", 0},       {1, u"ESTADOS UNIDOS", u"USA", 840},
    {34, u"ESPAÑA", u"ESP", 978},    {51, u"PERÚ", u"PER", 604},
    {52, u"MÉXICO", u"MEX", 484},    {kColombia, u"COLOMBIA", u"COL", 170},
    {58, u"VENEZUELA", u"VEN", 928}, {593, u"ECUADOR", u"ECU", 840},
};

// Departments have municipality 0, municipalities locality 0.
struct Division {
    int department;
    int municipality;
    int locality;
    QStringView name;
};
// Rows of kColombia. A place repeats the codes of what contains it: {11, 1, 9} lies in
// municipality {11, 1, 0}, which lies in department {11, 0, 0}.
constexpr Division kDivisions[] = {
    {5, 0, 0, u"ANTIOQUIA"},    {5, 1, 0, u"MEDELLÍN"},         {5, 88, 0, u"BELLO"},
    {5, 360, 0, u"ITAGÜÍ"},     {8, 0, 0, u"ATLÁNTICO"},        {8, 1, 0, u"BARRANQUILLA"},
    {11, 0, 0, u"BOGOTÁ D.C."}, {11, 1, 0, u"BOGOTÁ D.C."},     {11, 1, 1, u"USAQUÉN"},
    {11, 1, 2, u"CHAPINERO"},   {11, 1, 9, u"FONTIBÓN"},        {11, 1, 10, u"ENGATIVÁ"},
    {11, 1, 11, u"SUBA"},       {11, 1, 13, u"TEUSAQUILLO"},    {68, 0, 0, u"SANTANDER"},
    {68, 1, 0, u"BUCARAMANGA"}, {76, 0, 0, u"VALLE DEL CAUCA"}, {76, 1, 0, u"CALI"},
    {76, 520, 0, u"PALMIRA"},
};

// Days taken of a full period of 15, chosen at random for recent periods:
// pending, partly taken, fractional remainders, all taken. Now and then one
// day more than accrued was taken in advance.
constexpr double kDaysTaken[] = {0, 0, 0, 5, 7.5, 10, 14.5, 14.4, 13.5, 11.25, 15, 15};
constexpr double kTakenInAdvance = 16;
constexpr double kDaysDeferred[] = {5, 7.5, 10, 15};

QVariant text(QStringView value)
{
    return value.toString();
}

// Dates are stored as rtl date numbers, where one day is 1.0 and a fraction is the time of day.
double day(const QDate& date)
{
    return rtl::fromQDate(date);
}

// Halves go away from zero: 4.1667 becomes 416.67, then 417, then 4.17.
double roundedToCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// The columns come in the order of the catalogue, and the add() calls below give values by
// position, so a column added or moved there needs the same change in the matching call. The table
// must be in the catalogue, since the result of findTable is used directly.
QStringList columnsOf(QStringView table)
{
    QStringList columns;
    for (const ColumnDef& column : findTable(table)->columns)
        columns << column.name.toString();
    return columns;
}

// A calendar day with its values ready for insertion, since the same list is written again for
// each company.
struct CalendarDay {
    double day;
    QVariant kind;     // TIP_DIAS
    QVariant working;  // IND_LABO
};

std::vector<CalendarDay> calendarDays()
{
    std::vector<CalendarDay> days;
    const QVariant working = QStringLiteral("H"), holiday = QStringLiteral("F"),
                   rest = QStringLiteral("D"), yes = QStringLiteral("S"), no = QStringLiteral("N");
    for (int year = Seeder::kFirstCalendarYear; year <= Seeder::kLastCalendarYear; ++year) {
        const std::vector<QDate> holidays = colombianHolidays(year);
        const std::set<QDate> holidaySet(holidays.begin(), holidays.end());
        // Runs until the date leaves the year, so leap years need no special case.
        for (QDate date(year, 1, 1); date.year() == year; date = date.addDays(1)) {
            // Holidays are tested before weekends, so a holiday that falls on a Sunday is marked
            // "F" and not "D". Saturday and Sunday both count as rest days.
            if (holidaySet.contains(date))
                days.push_back({day(date), holiday, no});
            else if (date.dayOfWeek() >= Qt::Saturday)
                days.push_back({day(date), rest, no});
            else
                days.push_back({day(date), working, yes});
        }
    }
    return days;
}

struct Contract {
    QString number;
    QDate start;
    QDate end;  // invalid while the contract is active
};

// One accrual period. The contract pointer leads into the vector that makeEmployee holds, so a
// Period must not outlive that vector, nor may the vector grow meanwhile.
struct Period {
    QDate from;
    QDate to;
    double accrued;
    int number;  // PER_DISF
    const Contract* contract;
};

// One run of the generator: the tables being filled and the random sequence.
class Generator {
public:
    // The audit values are the user, the reference day at 8:00 (8/24 of a day) and "A". Taking the
    // time from the options and not from the clock lets a second run with the same options write
    // the same rows.
    Generator(const QSqlDatabase& db, const SeedOptions& options)
        : m_options(options),
          m_random(options.seed),
          m_audit{text(kSeedUser), day(options.asOf) + 8.0 / 24.0, QStringLiteral("A")},
          m_paise(db, QStringLiteral("GN_PAISE"), columnsOf(u"GN_PAISE")),
          m_divip(db, QStringLiteral("GN_DIVIP"), columnsOf(u"GN_DIVIP")),
          m_progr(db, QStringLiteral("GN_PROGR"), columnsOf(u"GN_PROGR")),
          m_empre(db, QStringLiteral("GN_EMPRE"), columnsOf(u"GN_EMPRE")),
          m_gprot(db, QStringLiteral("NM_GPROT"), columnsOf(u"NM_GPROT")),
          m_parco(db, QStringLiteral("NM_PARCO"), columnsOf(u"NM_PARCO")),
          m_calen(db, QStringLiteral("GN_CALEN"), columnsOf(u"GN_CALEN")),
          m_emple(db, QStringLiteral("BI_EMPLE"), columnsOf(u"BI_EMPLE")),
          m_contr(db, QStringLiteral("NM_CONTR"), columnsOf(u"NM_CONTR")),
          m_vacac(db, QStringLiteral("NM_VACAC"), columnsOf(u"NM_VACAC")),
          m_aplva(db, QStringLiteral("NM_APLVA"), columnsOf(u"NM_APLVA")),
          m_days(calendarDays())
    {
    }

    SeedSummary run()
    {
        referenceData();
        const int companies = m_options.companies;
        for (int company = 1; company <= companies; ++company) {
            // The remainder goes one by one to the first companies: 10 contracts for 3 companies
            // give 4, 3 and 3. With fewer contracts than companies, the last ones get none and so
            // have no employees.
            const int share = m_options.contracts / companies +
                              (company <= m_options.contracts % companies ? 1 : 0);
            makeCompany(company, share);
        }
        // Sends the rows still waiting in a batch that did not fill up; without it they would be
        // missing from the database.
        for (BatchInsert* table : {&m_paise, &m_divip, &m_progr, &m_empre, &m_gprot, &m_parco,
                                   &m_calen, &m_emple, &m_contr, &m_vacac, &m_aplva})
            table->flush();
        // Employees are counted apart because some get no row in BI_EMPLE, so that table's row
        // count would be too low.
        return {m_empre.rowCount(), m_employees,        m_contr.rowCount(),
                m_vacac.rowCount(), m_aplva.rowCount(), m_calen.rowCount()};
    }

private:
    void referenceData()
    {
        // The whole table is written first, including the row of kColombia that the divisions and
        // companies refer to.
        for (const Country& country : kCountries) {
            m_paise.add({country.code, text(country.name), text(country.abbreviation), country.code,
                         country.currency, m_audit[0], m_audit[1], m_audit[2]});
        }
        for (const Division& division : kDivisions) {
            m_divip.add({kColombia, division.department, division.municipality, division.locality,
                         text(division.name), m_audit[0], m_audit[1], m_audit[2]});
        }
        m_progr.add({text(kProgram),
                     QStringLiteral("Programación de Vacaciones Aplazadas/Causadas"), m_audit[0],
                     m_audit[1], m_audit[2]});
    }

    void makeCompany(int company, int contracts)
    {
        // One pick per statement fixes the order of the draws; within a single + expression C++
        // would leave that order open.
        QString name = m_random.pick(demo::companyKinds()).toString();
        name += u' ' + m_random.pick(demo::companyCores()).toString();
        name += u' ' + m_random.pick(demo::companyForms()).toString();
        // The step of 1013 is larger than the random part, so two companies cannot get the same
        // number: company 1 ends at 800002012 and company 2 starts at 800002026.
        const double nit = 800'000'000.0 + company * 1013.0 + m_random.below(1000);
        // The logo's seed is computed from the run's seed and the company number, so making the
        // image takes nothing from the shared random sequence.
        m_empre.add({company, QStringLiteral("EMP%1").arg(company, 4, 10, QLatin1Char('0')), name,
                     demo::companyLogo(m_options.seed * 7919 + static_cast<std::uint64_t>(company)),
                     nit, kColombia, m_audit[0], m_audit[1], m_audit[2]});
        const auto groups = demo::groupNames();
        for (std::size_t g = 0; g < groups.size(); ++g) {
            m_gprot.add({company, static_cast<int>(g) + 1, text(groups[g]), kVacationCalendar,
                         m_audit[0], m_audit[1], m_audit[2]});
        }
        // The calendar is NULL for this extra group, which gives the module contracts whose group
        // leads to no calendar.
        m_gprot.add({company, kGroupWithoutCalendar, QStringLiteral("Temporales sin calendario"),
                     QVariant(), m_audit[0], m_audit[1], m_audit[2]});
        m_parco.add({company, kVacationConcept, m_audit[0], m_audit[1], m_audit[2]});
        for (const CalendarDay& d : m_days) {
            m_calen.add({company, kVacationCalendar, d.day, d.kind, d.working, m_audit[0],
                         m_audit[1], m_audit[2]});
        }
        // Starts again for each company, so that each one with enough deferrals has an "A", an "I"
        // and one without a type.
        m_deferralsInCompany = 0;
        // makeEmployee returns how many contracts it made, at least one and no more than are left,
        // so the count ends at exactly 0.
        for (int position = 0; contracts > 0; ++position)
            contracts -= makeEmployee(company, position, contracts);
    }

    // The employee's contracts, oldest first; only the last can be active.
    std::vector<Contract> contractsOf(int position, int left, QDate hire, qint64 employee)
    {
        // Two contracts need room for a first one of a month or more.
        const bool roomForTwo = left >= 2 && hire.daysTo(m_options.asOf) >= 120;
        // At position 1 the || stops before the draw, so that employee takes one number fewer from
        // the sequence.
        const bool two = roomForTwo && (position == kTwoContractsAt || m_random.chance(0.12));
        const bool active = position != kInactiveAt && m_random.chance(0.92);
        std::vector<Contract> contracts;
        QDate start = hire;
        const int count = two ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            const bool last = i == count - 1;
            const int remaining = static_cast<int>(start.daysTo(m_options.asOf));
            QDate end;
            // With the minimum of 120 days remaining, the first contract ends 30 to 60 days after
            // its start, which leaves the second at least 59 days up to the reference day. An
            // inactive last contract ends before the reference day; an active one keeps an invalid
            // end.
            if (!last)
                end = start.addDays(m_random.between(30, remaining - 60));
            else if (!active)
                end = start.addDays(m_random.between(1, std::max(1, remaining - 1)));
            // The employee's serial number and the contract's place make the number, such as
            // "0000012-2", so it does not repeat across companies.
            contracts.push_back(
                {QStringLiteral("%1-%2").arg(employee, 7, 10, QLatin1Char('0')).arg(i + 1), start,
                 end});
            // The next contract begins the day after this one ends. After an active last contract
            // the result is an invalid date, which is not read again.
            start = end.addDays(1);
        }
        return contracts;
    }

    int makeEmployee(int company, int position, int left)
    {
        // The serial runs on through all companies and is not reset, since the employee code and
        // the contract numbers rest on it being unique.
        const qint64 serial = m_nextEmployee++;
        // The random part stays below the step of 97, so codes rise and do not repeat: serial 3
        // gives 10000291 to 10000387, serial 4 starts at 10000388.
        const double code = 10'000'000.0 + static_cast<double>(serial) * 97.0 + m_random.below(97);
        // Hired between 60 days and 14 years of 365 days before the reference day, so some
        // employees have no full period yet.
        const QDate hire = m_options.asOf.addDays(-m_random.between(60, 14 * 365));
        const std::vector<Contract> contracts = contractsOf(position, left, hire, serial);
        ++m_employees;

        // Positions 7, 37 and so on get contracts and periods but no row with their names, a case
        // that readers of BI_EMPLE have to cope with.
        if (position % kWithoutNamesEvery != kWithoutNamesAt)
            addNames(company, code, position, serial);
        // The group is drawn before the special positions replace it, so those positions take as
        // many numbers from the sequence here as the others. Position 13 gets the group without a
        // calendar and position 17 a NULL group.
        QVariant group = m_random.between(1, static_cast<int>(demo::groupNames().size()));
        if (position % kNoCalendarGroupEvery == kNoCalendarGroupAt)
            group = kGroupWithoutCalendar;
        if (position % kNoGroupEvery == kNoGroupAt)
            group = QVariant();
        for (const Contract& contract : contracts)
            addContract(company, code, contract, group);
        // Comes after the contracts are complete, because the periods keep pointers into this
        // vector.
        addPeriods(company, code, position, contracts);
        return static_cast<int>(contracts.size());
    }

    void addNames(int company, double code, int position, qint64 serial)
    {
        // Positions 0, 40, 80 and so on take three parts from the long lists instead of two from
        // the usual ones, to produce names near or at the limit of 40 characters.
        const bool longName = position % kLongNameEvery == 0;
        const auto first = longName ? demo::longFirstNames() : demo::firstNames();
        const auto last = longName ? demo::longSurnames() : demo::surnames();
        QString names = m_random.pick(first).toString();
        QString surnames = m_random.pick(last).toString();
        const int parts = longName ? 3 : 2;
        for (int i = 1; i < parts; ++i) {
            names += u' ' + m_random.pick(first).toString();
            surnames += u' ' + m_random.pick(last).toString();
        }
        // Names and surnames are cut to 40 characters each, which may end in the middle of a word.
        m_emple.add({company, code, names.left(40), surnames.left(40),
                     QStringLiteral("INT-%1").arg(serial, 8, 10, QLatin1Char('0')), m_audit[0],
                     m_audit[1], m_audit[2]});
    }

    void addContract(int company, double code, const Contract& contract, const QVariant& group)
    {
        // Each level extends the digits of the one above: 2, then 23, then 234. The deeper codes
        // below also begin with the digits of level3, as in 2341, 23401 and 234001.
        const int level1 = m_random.between(1, 3);
        const int level2 = level1 * 10 + m_random.between(1, 4);
        const int level3 = level2 * 10 + m_random.between(1, 5);
        // From 1300000 to 11999000 in steps of 1000, so salaries fall on both sides of
        // kIntegralSalaryFrom.
        const double salary = 1'300'000.0 + 1000.0 * m_random.below(10'700);
        const bool open = !contract.end.isValid();
        // A braced list is evaluated from left to right, so the draws inside it have a fixed
        // order. Moving a value therefore changes both the column it lands in and the random
        // numbers that the others get.
        m_contr.add({company,
                     code,
                     contract.number,
                     open ? QStringLiteral("A") : QStringLiteral("I"),
                     salary,
                     open ? QStringLiteral("I") : QStringLiteral("F"),
                     salary >= kIntegralSalaryFrom ? QStringLiteral("I") : QStringLiteral("B"),
                     day(contract.start),
                     m_random.between(1, 20),
                     text(m_random.pick(demo::jobCodes())),
                     m_random.between(1, 2),
                     group,
                     m_random.between(1, 5),
                     m_random.chance(0.2)
                         ? QVariant(day(contract.start.addDays(m_random.between(0, 30))))
                         : QVariant(),
                     1,
                     QStringLiteral("01"),
                     level1,
                     level2,
                     level3,
                     level3 * 10 + 1,
                     level3 * 100 + 1,
                     level3 * 1000 + 1,
                     level3 * 10000 + 1,
                     level3 * 10 + m_random.between(1, 9),
                     m_audit[0],
                     m_audit[1],
                     m_audit[2]});
    }

    // Periods of one year from the hiring anniversary up to the reference day
    // (or the end of the last contract, whose last period accrues in part).
    std::vector<Period> periodsOf(const std::vector<Contract>& contracts)
    {
        const Contract& last = contracts.back();
        const bool active = !last.end.isValid();
        const QDate hire = contracts.front().start;
        const QDate limit = active ? m_options.asOf : last.end;
        std::vector<Period> periods;
        for (int k = 0;; ++k) {
            // Both ends are counted from the hiring day and not from the previous period. A hire
            // on 2020-02-29 thus has anniversaries on 2021-02-28 and again on 2024-02-29, and the
            // periods follow each other with no gap or overlap.
            const QDate from = hire.addYears(k);
            const QDate to = hire.addYears(k + 1).addDays(-1);
            if (from > limit)
                break;
            // Picks the latest contract that had started when the period began, relying on the
            // oldest-first order. A period that runs across two contracts therefore belongs to the
            // earlier one.
            const Contract* contract = &contracts.front();
            for (const Contract& c : contracts) {
                if (c.start <= from)
                    contract = &c;
            }
            if (to < limit) {
                periods.push_back({from, to, kDaysPerYear, k + 1, contract});
            } else {
                // A running period of an active employee is not written, as it has not been
                // accrued. When the contracts have ended, the days worked count with both ends
                // included, over a year of 360: 100 days give 15 * 100 / 360, or 4.17.
                if (!active) {
                    const double days = static_cast<double>(from.daysTo(limit) + 1);
                    periods.push_back({from, limit, roundedToCents(kDaysPerYear * days / 360.0),
                                       k + 1, contract});
                }
                break;
            }
        }
        // Some payrolls are behind: their latest periods are not accrued yet.
        if (active && !periods.empty() && m_random.chance(0.1)) {
            // Drops one to three of the latest periods, but no more than there are. The list may
            // end up empty, which addPeriods allows for.
            const int behind = std::min(static_cast<int>(periods.size()), m_random.between(1, 3));
            periods.resize(periods.size() - behind);
        }
        return periods;
    }

    double daysTaken(const Period& period)
    {
        // Periods that ended more than 1095 days before the reference day have nothing pending, so
        // open balances are found in recent periods.
        if (period.to.daysTo(m_options.asOf) > 3 * 365)
            return period.accrued;
        // A period accrued in part is either untouched or half taken: 7.5 accrued gives 0 or 3.75.
        if (period.accrued < kDaysPerYear)
            return m_random.chance(0.5) ? 0.0 : roundedToCents(period.accrued / 2);
        if (m_random.chance(0.02))
            return kTakenInAdvance;
        // Repeated entries give a value more weight: 0 holds three of the twelve places and 15
        // holds two.
        return m_random.pick(std::span<const double>(kDaysTaken));
    }

    void addPeriod(int company, double code, const Period& period, int sequence, double taken)
    {
        QVariant enjoyedFrom, enjoyedTo;
        // With nothing taken, both dates stay NULL.
        if (taken > 0) {
            const QDate from = period.to.addDays(m_random.between(30, 300));
            enjoyedFrom = day(from);
            // The factor turns working days into calendar days, seven for five, rounded up: 7.5
            // days taken give 10.5, so the last day is 11 days after the first.
            enjoyedTo = day(from.addDays(static_cast<qint64>(std::ceil(taken * 1.4))));
        }
        m_vacac.add({company, code, period.contract->number, sequence, period.number,
                     day(period.from), day(period.to), period.accrued, taken, taken, enjoyedFrom,
                     enjoyedTo, m_audit[0], m_audit[1], m_audit[2]});
    }

    // Numbers the employee's rows from 1 across contracts, in the order of the periods.
    // addDeferrals depends on that numbering to point at the right row.
    void addPeriods(int company, double code, int position, const std::vector<Contract>& contracts)
    {
        const std::vector<Period> periods = periodsOf(contracts);
        int sequence = 0;
        for (const Period& period : periods)
            addPeriod(company, code, period, ++sequence, daysTaken(period));
        // Must stay before the steps below, which read the last period and would have none to
        // read.
        if (periods.empty())
            return;
        // Writes the last period a second time, with the same dates and period number but a new
        // sequence and nothing taken, at positions 11, 61 and so on.
        if (position % kReaccruedEvery == kReaccruedAt)
            addPeriod(company, code, periods.back(), ++sequence, 0.0);
        if (position % kDeferralEvery == 0) {
            const int recent = std::min(3, static_cast<int>(periods.size()));
            // Chooses one of the last three periods, or of as many as there are: with 4 periods
            // the index is 1, 2 or 3. The loop above gave periods[index] the sequence index + 1,
            // which is what the deferral has to carry.
            const int index = static_cast<int>(periods.size()) - 1 - m_random.below(recent);
            addDeferrals(company, code, periods[static_cast<std::size_t>(index)], index + 1);
        }
    }

    // The interruption type of the company's next deferral: the first is "A",
    // the second "I", the third has none, the rest are drawn.
    QVariant nextInterruptionType()
    {
        const int n = ++m_deferralsInCompany;
        // An empty QVariant is written as NULL.
        if (n == 3)
            return {};
        // The first two deferrals are settled before the draw is reached, so they take no random
        // number.
        const bool deferred = n == 1 || (n != 2 && m_random.chance(0.6));
        return deferred ? QStringLiteral("A") : QStringLiteral("I");
    }

    void addDeferrals(int company, double code, const Period& period, int sequence)
    {
        const int count = m_random.between(1, 3);
        for (int n = 1; n <= count; ++n) {
            const double deferred = m_random.pick(std::span<const double>(kDaysDeferred));
            // What may have been taken of the last deferral: for 10 days deferred, 0, 2, 5 or 10.
            const double lastTaken[] = {0.0, 2.0, deferred / 2, deferred};
            // Earlier deferrals of a period are taken in full, so days can be pending in the last
            // one alone.
            const double taken =
                n < count ? deferred : m_random.pick(std::span<const double>(lastTaken));
            m_aplva.add({company, code, period.contract->number, sequence, n, deferred, taken,
                         nextInterruptionType(),
                         m_random.chance(0.7) ? QStringLiteral("H") : QStringLiteral("C"),
                         m_audit[0], m_audit[1], m_audit[2]});
        }
    }

    // A reference to the options held by the Seeder, so the generator must not outlive it; run()
    // keeps it as a local variable.
    const SeedOptions& m_options;
    SplitMix64 m_random;
    // User, time and "A", which close nearly all the rows written here in this order.
    const QVariant m_audit[3];
    BatchInsert m_paise, m_divip, m_progr, m_empre, m_gprot, m_parco, m_calen, m_emple, m_contr,
        m_vacac, m_aplva;
    const std::vector<CalendarDay> m_days;
    // Spans the whole run, while m_deferralsInCompany below is reset by makeCompany.
    qint64 m_nextEmployee = 0;
    qint64 m_employees = 0;
    int m_deferralsInCompany = 0;
};

bool holdsCompanies(const QSqlDatabase& db)
{
    QSqlQuery query = prepare(db, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE"));
    execute(query);
    // COUNT gives one row even for an empty table, so the number decides and not the presence of a
    // row.
    return query.next() && query.value(0).toLongLong() > 0;
}

}  // namespace

Seeder::Seeder(const SeedOptions& options) : m_options(options)
{
    // A minimum of one also protects Generator::run, which divides the contracts by the number of
    // companies.
    if (options.companies < 1 || options.companies > kMaxCompanies) {
        throw rtl::EConvertError(
            QStringLiteral("El número de empresas debe estar entre 1 y %1.").arg(kMaxCompanies));
    }
    // Zero is allowed and gives companies with their calendars and groups but no employees.
    if (options.contracts < 0 || options.contracts > kMaxContracts) {
        throw rtl::EConvertError(
            QStringLiteral("El número de contratos debe estar entre 0 y %1.").arg(kMaxContracts));
    }
    // The first calendar year itself is refused and the last one accepted, so at least one full
    // calendar year lies before the reference day.
    if (!options.asOf.isValid() || options.asOf.year() <= kFirstCalendarYear ||
        options.asOf.year() > kLastCalendarYear) {
        throw rtl::EConvertError(
            QStringLiteral("La fecha de referencia debe caer entre %1 y %2: el calendario "
                           "cubre de %3 a %2.")
                .arg(kFirstCalendarYear + 1)
                .arg(kLastCalendarYear)
                .arg(kFirstCalendarYear));
    }
}

SeedSummary Seeder::run(const QSqlDatabase& db) const
{
    // Has to come before the transaction below, because ensure() runs its own and needs a
    // connection with none open. It also creates the table that holdsCompanies reads.
    Schema().ensure(db);
    // Made before the transaction so that a failure rolls back before the
    // generator's statements are freed.
    Generator generator(db, m_options);
    Transaction transaction(db);
    // Rows go out in batches per table, children before some of their
    // parents; the keys are checked when the whole load commits.
    execute(db, dialectOf(db) == Dialect::Sqlite ? QStringLiteral("PRAGMA defer_foreign_keys = ON")
                                                 : QStringLiteral("SET CONSTRAINTS ALL DEFERRED"));
    // Asked inside the transaction and before the first row is written, so a refusal leaves the
    // existing data as it was.
    if (holdsCompanies(db)) {
        throw rtl::EDatabaseError(QStringLiteral(
            "La base de datos ya contiene empresas: los datos de demostración sólo se escriben "
            "en una base de datos vacía."));
    }
    const SeedSummary summary = generator.run();
    // The deferred foreign keys are checked here, so a row whose parent was not written makes the
    // commit fail and not its own insert. The summary is returned after the commit has succeeded.
    transaction.commit();
    return summary;
}

}  // namespace appserver
