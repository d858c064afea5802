#pragma once

#include <QDate>

#include <vector>

// Colombia's national holidays, computed for any year with the rules in force
// today: six fixed dates; seven dates that, when they fall on another weekday,
// move to the following Monday (one of them only from 2026 on); and five dates reckoned from Easter
// Sunday (Thursday and Friday of Holy Week, kept, and three that move to the Monday after them).
namespace appserver {

// Easter Sunday of the Gregorian calendar (years 1583 to 9999).
QDate easterSunday(int year);

// The holidays of `year` (1583 to 9999) in ascending order, one entry per day:
// two holidays moved to the same Monday are one day off work.
std::vector<QDate> colombianHolidays(int year);

}  // namespace appserver
