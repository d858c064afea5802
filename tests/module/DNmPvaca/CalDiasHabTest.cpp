#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "ServedModule.h"
#include "appserver/MNmPvaca/HolidayFile.h"
#include "appserver/MNmPvaca/HolidayImport.h"
#include "db/Field.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "rtl/DateFormat.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"

using DNmPvaca::TDtmNmPvaca;

using namespace Qt::Literals::StringLiterals;

namespace dnmpvacatest {
namespace {

const QString kNoGroup = u"No Existe Código de Grupo de Prototipos Asignado a este Empleado!!!"_s;
const QString kNoVacationCalendar =
    u"No Existe Calendario de Vacaciones Asignado A Grupo de Prototipos!!!"_s;
const QString kNoCalendar = u"No Existe Calendario Definido para esta Empresa!!!"_s;
const QString kCalendarTooShort =
    u"No Existe Calendario Definido para calculo de Periodos de Disfrute!!!"_s;

double jan(int day)
{
    return rtl::EncodeDate(2026, 1, day);
}

// Companies of the test's own, beside the demo data's 1 to 3.
constexpr int kCompany = 71;
constexpr int kOtherCompany = 72;

const double kUntouched = rtl::EncodeDate(1999, 12, 31);

// What a walk of the restricted dataset itself gives: the calendar's own
// algorithm over the rows QryGnCalen shows, from its first row.
struct Outcome {
    double lastDay = kUntouched;
    QString failure;
    int position = -1;  // where the cursor ends
    bool eof = false;
};

Outcome walkShownRows(db::DataSet& calendar, double gDiaVaca)
{
    Outcome outcome;
    int counted = 0;
    if (calendar.isEmpty())
        outcome.failure = kNoCalendar;
    else
        calendar.first();
    while (outcome.failure.isEmpty() && counted < static_cast<int>(gDiaVaca)) {
        if (calendar.eof()) {
            outcome.failure = kCalendarTooShort;
            break;
        }
        outcome.lastDay = calendar.fieldByName(u"FEC_CALE"_s)->asDateTime();
        if (calendar.fieldByName(u"TIP_DIAS"_s)->value() == rtl::Variant(u"H"_s) &&
            calendar.fieldByName(u"IND_LABO"_s)->value() == rtl::Variant(u"S"_s))
            ++counted;
        calendar.next();
    }
    outcome.position = calendar.currentPosition();
    outcome.eof = calendar.eof();
    return outcome;
}

Outcome callCalDiasHab(TDtmNmPvaca& module, double gFecInic, double gDiaVaca)
{
    Outcome outcome;
    try {
        module.CalDiasHab(*module.QryEmpleado, gFecInic, gDiaVaca, outcome.lastDay);
    } catch (const rtl::Exception& failure) {
        outcome.failure = failure.message();
    }
    // The restriction reaches QryGnCalen once control returns to the loop.
    QCoreApplication::processEvents();
    outcome.position = module.QryGnCalen->currentPosition();
    outcome.eof = module.QryGnCalen->eof();
    return outcome;
}

// Company kCompany, calendar 10, January 2026 (the 1st is a Thursday):
//   weekdays "H"/"S", weekends "D"/"N", but the 8th is "F"/"S" (a holiday
//   marked worked) and the 9th "H"/"N" (a working day off); the calendar
//   ends on Friday the 30th: 20 days count, the last five are 26..30.
// Calendar 5 of kCompany counts every day of January and February and is
// delivered first (ORDER BY COD_TIPC); kOtherCompany has calendar 10 in February.
// Groups: 1 -> calendar 10, 2 -> no calendar, 4 -> calendar 30 (no days);
// group 3 is kOtherCompany's. Employees: 101 group 1, 102 no group, 103 group 2,
// 104 group 4 (kCompany) and 201 group 3 (kOtherCompany).
class CalDiasHabTest : public ServedModuleTest {
protected:
    void SetUp() override
    {
        ServedModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        company(kCompany, u"ACME"_s);
        company(kOtherCompany, u"OTRA"_s);
        for (int d = 1; d <= 30; ++d) {
            const int weekday = rtl::DayOfWeek(jan(d));
            const bool weekend = weekday == 1 || weekday == 7;
            QString kind = weekend ? u"D"_s : u"H"_s;
            QString worked = weekend ? u"N"_s : u"S"_s;
            if (d == 8)
                kind = u"F"_s;
            if (d == 9)
                worked = u"N"_s;
            day(kCompany, 10, jan(d), kind, worked);
        }
        for (double d = jan(1); d < rtl::EncodeDate(2026, 3, 1); ++d)
            day(kCompany, 5, d, u"H"_s, u"S"_s);
        for (double d = rtl::EncodeDate(2026, 2, 1); d < rtl::EncodeDate(2026, 3, 1); ++d)
            day(kOtherCompany, 10, d, u"H"_s, u"S"_s);
        group(kCompany, 1, 10);
        group(kCompany, 2, QVariant());
        group(kCompany, 4, 30);
        group(kOtherCompany, 3, 10);
        contract(kCompany, 101, u"C-101"_s, 1);
        contract(kCompany, 102, u"C-102"_s, QVariant());
        contract(kCompany, 103, u"C-103"_s, 2);
        contract(kCompany, 104, u"C-104"_s, 4);
        contract(kOtherCompany, 201, u"C-201"_s, 3);
        open(*module().QryNmGprot, {{u"PCODEMPR"_s, kCompany}});
        open(*module().QryGnCalen, {{u"PCODEMPR"_s, kCompany}});
    }

    void employee(int company, double code)
    {
        open(*module().QryEmpleado, {{u"CODEMPR"_s, company}, {u"COD_EMPL"_s, code}});
    }

    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
};

struct CalendarCase {
    const char* name;
    int company;
    double employee;
    double gFecInic;
    double gDiaVaca;
    double lastDay;  // kUntouched: lFechAu1 keeps the caller's value
    const QString* failure = nullptr;
    // The filter left on QryGnCalen; empty when the call fails before it.
    const char16_t* filter = u"";
};

TEST_P(CalDiasHabTest, CountsTheWorkingDaysOfTheGroupsCalendar)
{
    // A moment the short date and time cannot write is given as a day count.
    const double kMs = 1 / rtl::kMsPerDay;
    const QString afterMidnight =
        u"COD_TIPC = 10AND FEC_CALE >= "_s + QString::number(jan(12) + kMs, 'g', 17);
    const char16_t* kAfterMidnight = reinterpret_cast<const char16_t*>(afterMidnight.utf16());
    // A first day that is no date fails as writing it does.
    const double kPastTheLastDate = rtl::EncodeDate(9999, 12, 31) + 1;
    QString kNoSuchDate;
    try {
        rtl::DateTimeToStr(kPastTheLastDate);
    } catch (const rtl::Exception& failure) {
        kNoSuchDate = failure.message();
    }
    ASSERT_FALSE(kNoSuchDate.isEmpty());

    const CalendarCase cases[] = {
        {"ThursdayAndFiveDaysEndOnWednesday", kCompany, 101, jan(1), 5, jan(7), nullptr,
         u"COD_TIPC = 10AND FEC_CALE >= '01/01/2026'"},
        {"OneDayFromAWorkingDayIsThatDay", kCompany, 101, jan(2), 1, jan(2), nullptr,
         u"COD_TIPC = 10AND FEC_CALE >= '02/01/2026'"},
        {"SaturdayStartCountsFromMonday", kCompany, 101, jan(3), 1, jan(5), nullptr,
         u"COD_TIPC = 10AND FEC_CALE >= '03/01/2026'"},
        {"FractionIsDropped", kCompany, 101, jan(1), 15.75, jan(23), nullptr,
         u"COD_TIPC = 10AND FEC_CALE >= '01/01/2026'"},
        {"SixteenDaysReachTheNextWeek", kCompany, 101, jan(1), 16, jan(26), nullptr,
         u"COD_TIPC = 10AND FEC_CALE >= '01/01/2026'"},
        {"HolidayMarkedWorkedAndWorkingDayOffDoNotCount", kCompany, 101, jan(8), 1, jan(12),
         nullptr, u"COD_TIPC = 10AND FEC_CALE >= '08/01/2026'"},
        {"TimeOfDayLeavesOutTheFirstDay", kCompany, 101, jan(1) + 8.0 / 24, 1, jan(2), nullptr,
         u"COD_TIPC = 10AND FEC_CALE >= '01/01/2026 08:00:00'"},
        {"MillisecondsAfterMidnightLeaveOutTheDay", kCompany, 101, jan(12) + kMs, 1, jan(13),
         nullptr, kAfterMidnight},
        {"NoSuchDate", kCompany, 101, kPastTheLastDate, 1, kUntouched, &kNoSuchDate},
        {"ExactlyTheDaysTheCalendarHolds", kCompany, 101, jan(26), 5, jan(30), nullptr,
         u"COD_TIPC = 10AND FEC_CALE >= '26/01/2026'"},
        {"OneDayMoreThanTheCalendarHolds", kCompany, 101, jan(26), 6, jan(30), &kCalendarTooShort,
         u"COD_TIPC = 10AND FEC_CALE >= '26/01/2026'"},
        {"ZeroDaysCountNothing", kCompany, 101, jan(5), 0, kUntouched, nullptr,
         u"COD_TIPC = 10AND FEC_CALE >= '05/01/2026'"},
        {"HalfADayCountsNothing", kCompany, 101, jan(5), 0.5, kUntouched, nullptr,
         u"COD_TIPC = 10AND FEC_CALE >= '05/01/2026'"},
        {"NegativeDaysCountNothing", kCompany, 101, jan(5), -3.5, kUntouched, nullptr,
         u"COD_TIPC = 10AND FEC_CALE >= '05/01/2026'"},
        {"NoDayOnOrAfterTheFirstDay", kCompany, 101, jan(31), 1, kUntouched, &kNoCalendar,
         u"COD_TIPC = 10AND FEC_CALE >= '31/01/2026'"},
        {"NoDayOnOrAfterEvenForZeroDays", kCompany, 101, jan(31), 0, kUntouched, &kNoCalendar,
         u"COD_TIPC = 10AND FEC_CALE >= '31/01/2026'"},
        {"CalendarWithoutDays", kCompany, 104, jan(1), 1, kUntouched, &kNoCalendar,
         u"COD_TIPC = 30AND FEC_CALE >= '01/01/2026'"},
        {"EmployeeWithoutGroupEvenForZeroDays", kCompany, 102, jan(1), 0, kUntouched, &kNoGroup},
        {"GroupWithoutVacationCalendar", kCompany, 103, jan(1), 1, kUntouched,
         &kNoVacationCalendar},
        {"GroupNotAmongTheCompanysGroups", kOtherCompany, 201, jan(1), 1, kUntouched,
         &kNoVacationCalendar},
    };
    TDtmNmPvaca& m = module();
    for (const CalendarCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an unrestricted calendar.
        m.QryGnCalen->setFiltered(false);
        m.QryGnCalen->setFilter(QString());
        employee(c.company, c.employee);

        const Outcome got = callCalDiasHab(m, c.gFecInic, c.gDiaVaca);
        EXPECT_EQ(got.failure, c.failure ? *c.failure : QString());
        EXPECT_EQ(got.lastDay, c.lastDay);
        EXPECT_EQ(m.QryGnCalen->filter(), QString::fromUtf16(c.filter));
        EXPECT_EQ(m.QryGnCalen->filtered(), c.filter[0] != u'\0');
        if (!m.QryGnCalen->filtered())
            continue;

        // The dataset, restricted as the call left it, gives the same day,
        // failure and final position when walked row by row.
        const Outcome walked = walkShownRows(*m.QryGnCalen, c.gDiaVaca);
        EXPECT_EQ(walked.failure, got.failure);
        if (walked.failure != kNoCalendar) {
            EXPECT_EQ(walked.lastDay, got.lastDay);
        }
        EXPECT_EQ(walked.position, got.position);
        EXPECT_EQ(walked.eof, got.eof);
        EXPECT_TRUE(m.QryNmGprot->fieldByName(u"COD_GPRO"_s)->value() ==
                    m.QryEmpleado->fieldByName(u"COD_GPRO"_s)->value());
    }
}

// Counted from the calendar's first day, a first day before it (a year
// typed as 0207) would end the vacation before it starts.
TEST_P(CalDiasHabTest, AFirstDayBeforeTheCalendarStopsLikeOneAfterIt)
{
    TDtmNmPvaca& m = module();
    employee(kCompany, 101);
    const struct {
        double gFecInic;
        const char* shown;
    } cases[] = {
        {rtl::EncodeDate(207, 1, 11), "11/01/0207"},
        {jan(1) - 1, "31/12/2025"},
        {jan(1) - 0.25, "31/12/2025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const Outcome got = callCalDiasHab(m, c.gFecInic, 15);
        EXPECT_EQ(got.failure,
                  kNoCalendar + u" El primer día de vacaciones ("_s + QString::fromLatin1(c.shown) +
                      u") es anterior al calendario de vacaciones del grupo, que va del "
                      u"01/01/2026 al 30/01/2026."_s);
        EXPECT_EQ(got.lastDay, kUntouched);
    }
    // The calendar's own first day is no longer before it.
    EXPECT_EQ(callCalDiasHab(m, jan(1), 5).lastDay, jan(7));
}

TEST_P(CalDiasHabTest, OnlyTheLastRestrictionOfARunReachesTheDataset)
{
    TDtmNmPvaca& m = module();
    employee(kCompany, 101);
    const int allDays = m.QryGnCalen->recordCount();
    double last = kUntouched;
    for (int d = 1; d <= 20; ++d)
        m.CalDiasHab(*m.QryEmpleado, jan(d), 3, last);
    EXPECT_EQ(last, jan(22));
    EXPECT_FALSE(m.QryGnCalen->filtered());
    EXPECT_EQ(m.QryGnCalen->recordCount(), allDays);

    QCoreApplication::processEvents();
    EXPECT_TRUE(m.QryGnCalen->filtered());
    EXPECT_EQ(m.QryGnCalen->filter(), u"COD_TIPC = 10AND FEC_CALE >= '20/01/2026'"_s);
    EXPECT_EQ(m.QryGnCalen->recordCount(), 11);
    // Walked 20, 21, 22: the cursor is on the 23rd.
    EXPECT_EQ(m.QryGnCalen->fieldByName(u"FEC_CALE"_s)->asDateTime(), jan(23));
}

TEST_P(CalDiasHabTest, ReopeningTheCalendarReadsItsDaysAgain)
{
    TDtmNmPvaca& m = module();
    employee(kCompany, 101);
    double last = kUntouched;
    EXPECT_THROW(m.CalDiasHab(*m.QryEmpleado, jan(26), 6, last), rtl::Exception);

    // Opening again hands the pending restriction over.
    day(kCompany, 10, jan(31), u"H"_s, u"S"_s);
    open(*m.QryGnCalen, {{u"PCODEMPR"_s, kCompany}});
    EXPECT_TRUE(m.QryGnCalen->filtered());
    EXPECT_EQ(m.QryGnCalen->recordCount(), 6);

    m.CalDiasHab(*m.QryEmpleado, jan(26), 6, last);
    EXPECT_EQ(last, jan(31));

    // The groups, read again, may name another calendar.
    exec(u"UPDATE NM_GPROT SET CAL_VACA = 5 WHERE COD_EMPR = ? AND COD_GPRO = 1"_s, {kCompany});
    open(*m.QryNmGprot, {{u"PCODEMPR"_s, kCompany}});
    m.CalDiasHab(*m.QryEmpleado, jan(3), 2, last);
    EXPECT_EQ(last, jan(4));

    m.QryGnCalen->close();
    EXPECT_EQ(callCalDiasHab(m, jan(26), 0).failure, kNoCalendar);
}

// The days CalDiasHab counts from the calendar's first day: the last day of
// one vacation day, of two, and so on until the calendar is too short.
std::set<double> countedDays(TDtmNmPvaca& m)
{
    std::set<double> days;
    for (double wanted = 1;; ++wanted) {
        double last = kUntouched;
        try {
            m.CalDiasHab(*m.QryEmpleado, jan(1), wanted, last);
        } catch (const rtl::Exception& failure) {
            EXPECT_EQ(failure.message(), kCalendarTooShort);
            return days;
        }
        days.insert(last);
    }
}

TEST_P(CalDiasHabTest, ImportedHolidaysAreNoLongerCounted)
{
    TDtmNmPvaca& m = module();
    employee(kCompany, 101);
    const std::set<double> before = countedDays(m);
    ASSERT_EQ(before.size(), 20u);

    // 1 and 6 January, and the yearly 20 January; the meeting on the 13th is
    // no holiday.
    const appserver::HolidayFile file =
        appserver::HolidayFile::read(QStringLiteral(MORVAT_HOLIDAY_FIXTURES "/festivos.ics"));
    const appserver::HolidayImportSummary summary =
        appserver::importHolidays(serverDatabase(), file, kCompany, {10}, u"ANA"_s);
    EXPECT_EQ(summary.changed, 3);
    open(*m.QryGnCalen, {{u"PCODEMPR"_s, kCompany}});
    const std::set<double> after = countedDays(m);

    std::set<double> lost;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::inserter(lost, lost.end()));
    EXPECT_EQ(lost, (std::set<double>{jan(1), jan(6), jan(20)}));
    EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
}

// The server stores neither nulls nor rows out of order; a calendar loaded
// on the client may hold both.
TEST_P(CalDiasHabTest, NullKindsNeverCountAndRowsAreWalkedInTheOrderHeld)
{
    TDtmNmPvaca& m = module();
    employee(kCompany, 101);
    db::DataPacket packet = m.QryGnCalen->dataPacket();
    const auto column = [&packet](const QString& name) {
        for (int i = 0; i < packet.fields.size(); ++i) {
            if (packet.fields[i].name == name)
                return static_cast<std::size_t>(i);
        }
        ADD_FAILURE() << name.toStdString();
        return std::size_t{0};
    };
    const std::size_t code = column(u"COD_TIPC"_s), date = column(u"FEC_CALE"_s),
                      kind = column(u"TIP_DIAS"_s), worked = column(u"IND_LABO"_s);
    for (const db::PacketRows::Row row : packet.rows) {
        if (row[code].toInteger() != 10)
            continue;
        if (row[date].toDate() == jan(2))
            row[kind] = rtl::Variant::Null();
        if (row[date].toDate() == jan(5))
            row[worked] = rtl::Variant::Null();
    }
    std::vector<rtl::Variant> stray(packet.rows.front().begin(), packet.rows.front().end());
    stray[code] = rtl::Variant::Null();
    packet.rows.push_back(stray);
    stray.assign(packet.rows.front().begin(), packet.rows.front().end());
    stray[code] = rtl::Variant(10);
    stray[date] = rtl::Variant::Null();
    packet.rows.push_back(stray);

    // Loaded while a restriction is still to be handed over: it applies to
    // the new rows.
    double last = kUntouched;
    m.CalDiasHab(*m.QryEmpleado, jan(26), 1, last);
    m.QryGnCalen->loadFromPacket(packet);
    EXPECT_TRUE(m.QryGnCalen->filtered());
    EXPECT_EQ(m.QryGnCalen->filter(), u"COD_TIPC = 10AND FEC_CALE >= '26/01/2026'"_s);
    EXPECT_EQ(m.QryGnCalen->recordCount(), 5);
    EXPECT_EQ(m.QryGnCalen->currentPosition(), 0);

    EXPECT_EQ(callCalDiasHab(m, jan(1), 2).lastDay, jan(6));

    db::PacketRows reversed;
    for (std::size_t r = packet.rows.size(); r-- > 0;)
        reversed.push_back(std::as_const(packet.rows)[r]);
    packet.rows = std::move(reversed);
    m.QryGnCalen->loadFromPacket(packet);
    EXPECT_EQ(callCalDiasHab(m, jan(1), 3).lastDay, jan(28));
    for (const double from : {jan(1), jan(3), jan(12) + 0.5, jan(29), jan(31)}) {
        for (const double days : {1.0, 4.0, 40.0}) {
            SCOPED_TRACE(QString::number(from - jan(1)).toStdString() + " +" +
                         QString::number(days).toStdString());
            const Outcome got = callCalDiasHab(m, from, days);
            const Outcome walked = walkShownRows(*m.QryGnCalen, days);
            EXPECT_EQ(got.failure, walked.failure);
            EXPECT_EQ(got.lastDay, walked.lastDay);
            EXPECT_EQ(got.position, walked.position);
            EXPECT_EQ(got.eof, walked.eof);
        }
    }
}

MORVAT_INSTANTIATE_BACKENDS(CalDiasHabTest);

}  // namespace
}  // namespace dnmpvacatest
