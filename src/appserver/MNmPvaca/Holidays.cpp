#include "appserver/MNmPvaca/Holidays.h"

#include <algorithm>

namespace appserver {
namespace {

struct MonthDay {
    int month;
    int day;
};

constexpr MonthDay kFixed[] = {{1, 1}, {5, 1}, {7, 20}, {8, 7}, {12, 8}, {12, 25}};
constexpr MonthDay kMovedToMonday[] = {{1, 6},   {3, 19}, {6, 29}, {8, 15},
                                       {10, 12}, {11, 1}, {11, 11}};
// Holidays that a law added, moved to Monday like the others, from their
// first year on.
struct LaterHoliday {
    MonthDay date;
    int firstYear;
};
constexpr LaterHoliday kLaterMovedToMonday[] = {{{7, 9}, 2026}};
// Days from Easter Sunday.
constexpr int kEasterKept[] = {-3, -2};
constexpr int kEasterMovedToMonday[] = {39, 60, 68};

// The day itself when it is a Monday, else the Monday after it.
QDate onMonday(const QDate& date)
{
    return date.addDays((8 - date.dayOfWeek()) % 7);
}

}  // namespace

QDate easterSunday(int year)
{
    // The anonymous Gregorian computus: golden number, century corrections,
    // epact and the weekday of the paschal full moon.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

std::vector<QDate> colombianHolidays(int year)
{
    std::vector<QDate> days;
    for (const MonthDay& fixed : kFixed)
        days.push_back(QDate(year, fixed.month, fixed.day));
    for (const MonthDay& moved : kMovedToMonday)
        days.push_back(onMonday(QDate(year, moved.month, moved.day)));
    for (const LaterHoliday& later : kLaterMovedToMonday) {
        if (year >= later.firstYear)
            days.push_back(onMonday(QDate(year, later.date.month, later.date.day)));
    }
    const QDate easter = easterSunday(year);
    for (int offset : kEasterKept)
        days.push_back(easter.addDays(offset));
    for (int offset : kEasterMovedToMonday)
        days.push_back(onMonday(easter.addDays(offset)));
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

}  // namespace appserver
