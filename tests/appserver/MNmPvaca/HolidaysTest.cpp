// Colombian national holidays of known years, Easter included.
#include <gtest/gtest.h>

#include "appserver/MNmPvaca/Holidays.h"

namespace {

// Keeps the order of the pairs, and the results are compared as whole vectors, so a list has to be
// written in ascending order. The pairs are month first, then day.
std::vector<QDate> daysOf(int year, std::initializer_list<std::pair<int, int>> monthDays)
{
    std::vector<QDate> days;
    for (const auto& [month, day] : monthDays)
        days.push_back(QDate(year, month, day));
    return days;
}

TEST(HolidaysTest, EasterSundayOfKnownYears)
{
    // Includes the limits of the Gregorian Easter: 22 March, reached in 2285, and 25 April,
    // reached in 1943 and 2038. The year to ask for is taken from the expected date itself.
    const QDate cases[] = {QDate(2019, 4, 21), QDate(2024, 3, 31), QDate(2025, 4, 20),
                           QDate(2038, 4, 25), QDate(2285, 3, 22), QDate(1943, 4, 25)};
    for (const QDate& easter : cases) {
        SCOPED_TRACE(easter.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(appserver::easterSunday(easter.year()), easter);
    }
}

TEST(HolidaysTest, TheHolidaysOfKnownYears)
{
    // The rows show both kinds of holiday. Fixed ones stay even on a weekend, as Sunday 8 December
    // 2024 does. Those tied to Easter follow it: 20 April 2025 gives the Thursday and Friday
    // before, 17 and 18 April, and the Mondays 43, 64 and 71 days later, 2, 23 and 30 June. As two
    // holidays share that last day, 2025 has 17 entries where the other years have 18, so a shared
    // day must be listed once.
    const struct {
        int year;
        std::vector<QDate> expected;
    } cases[] = {
        {2023, daysOf(2023, {{1, 1},
                             {1, 9},
                             {3, 20},
                             {4, 6},
                             {4, 7},
                             {5, 1},
                             {5, 22},
                             {6, 12},
                             {6, 19},
                             {7, 3},
                             {7, 20},
                             {8, 7},
                             {8, 21},
                             {10, 16},
                             {11, 6},
                             {11, 13},
                             {12, 8},
                             {12, 25}})},
        {2024, daysOf(2024, {{1, 1},
                             {1, 8},
                             {3, 25},
                             {3, 28},
                             {3, 29},
                             {5, 1},
                             {5, 13},
                             {6, 3},
                             {6, 10},
                             {7, 1},
                             {7, 20},
                             {8, 7},
                             {8, 19},
                             {10, 14},
                             {11, 4},
                             {11, 11},
                             {12, 8},
                             {12, 25}})},
        // 6 January is a Monday and stays; 29 June moves to Monday 30 June,
        // the day the Easter-based holiday of that week also falls on.
        {2025, daysOf(2025, {{1, 1},
                             {1, 6},
                             {3, 24},
                             {4, 17},
                             {4, 18},
                             {5, 1},
                             {6, 2},
                             {6, 23},
                             {6, 30},
                             {7, 20},
                             {8, 7},
                             {8, 18},
                             {10, 13},
                             {11, 3},
                             {11, 17},
                             {12, 8},
                             {12, 25}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(appserver::colombianHolidays(c.year), c.expected);
    }
}

// The holiday added from 2026 on: 9 July, or the Monday after it, is the only
// one between 8 and 19 July (2025 above has none).
TEST(HolidaysTest, TheNinthOfJulyMovesToMondayFrom2026On)
{
    // 9 July falls on a Thursday, Friday, Sunday, Monday and Tuesday in these years. Monday 9 July
    // 2029 stays where it is; Tuesday 9 July 2030 moves the furthest, six days to the 15th.
    const QDate cases[] = {QDate(2026, 7, 13), QDate(2027, 7, 12), QDate(2028, 7, 10),
                           QDate(2029, 7, 9), QDate(2030, 7, 15)};
    for (const QDate& expected : cases) {
        SCOPED_TRACE(expected.toString(Qt::ISODate).toStdString());
        std::vector<QDate> july;
        for (const QDate& day : appserver::colombianHolidays(expected.year())) {
            // The window covers each possible result, 9 to 15 July, and stops short of the fixed
            // holiday of 20 July. It begins after the Monday that 29 June can move to, 5 July at
            // the latest.
            if (day >= QDate(expected.year(), 7, 8) && day <= QDate(expected.year(), 7, 19))
                july.push_back(day);
        }
        // Comparing the list and not just looking for the day also catches an unmoved 9 July left
        // beside the Monday.
        EXPECT_EQ(july, std::vector<QDate>{expected});
    }
}

}  // namespace
