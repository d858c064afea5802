/*
 * Groups calendar rows by code and counts working days from a given day without touching the
 * dataset again. build copies the rows once and notes for each calendar its span and whether its
 * days ascend; walk uses that note to choose between a binary search and a full read. A change to
 * the rows shows only after another build.
 */
#include "module/DNmPvaca/CalendarIndex.h"

#include <algorithm>

#include "db/Field.h"

using namespace Qt::Literals::StringLiterals;

namespace DNmPvaca {

namespace {

bool isLetter(const rtl::Variant& value, QStringView letter)
{
    // A null or a number is never a match, so such a day counts as not working.
    return value.isText() && value.toString() == letter;
}

const QString kFields[] = {u"COD_TIPC"_s, u"FEC_CALE"_s, u"TIP_DIAS"_s, u"IND_LABO"_s};

}  // namespace

bool CalendarIndex::canRead(const db::DataSet& dataSet)
{
    return std::all_of(std::begin(kFields), std::end(kFields), [&dataSet](const QString& name) {
        return dataSet.findField(name) != nullptr;
    });
}

void CalendarIndex::build(const db::DataSet& dataSet)
{
    // Cleared before the field lookups, so a missing field leaves no days of an earlier build.
    clear();
    const db::Field* code = dataSet.fieldByName(kFields[0]);
    const db::Field* day = dataSet.fieldByName(kFields[1]);
    const db::Field* kind = dataSet.fieldByName(kFields[2]);
    const db::Field* working = dataSet.fieldByName(kFields[3]);
    const int count = dataSet.recordCount();
    for (int position = 0; position < count; ++position) {
        const rtl::Variant codeValue = code->valueAt(position);
        const rtl::Variant dayValue = day->valueAt(position);
        if (codeValue.isEmptyOrNull() || dayValue.isEmptyOrNull())
            continue;
        Calendar& calendar = m_calendars[codeValue.toDouble()];
        const Day entry{dayValue.toDate(), isLetter(kind->valueAt(position), u"H") &&
                                               isLetter(working->valueAt(position), u"S")};
        if (calendar.days.empty()) {
            calendar.span = {entry.date, entry.date};
        } else {
            // Equal dates keep the calendar ascending, since lower_bound only needs days that
            // never go back.
            if (entry.date < calendar.days.back().date)
                calendar.ascending = false;
            calendar.span.first = std::min(calendar.span.first, entry.date);
            calendar.span.last = std::max(calendar.span.last, entry.date);
        }
        calendar.days.push_back(entry);
    }
}

void CalendarIndex::clear()
{
    m_calendars.clear();
}

CalendarIndex::Walk CalendarIndex::walk(double code, rtl::DateTime from, double count) const
{
    // An unknown code returns this empty walk: no span and restricted 0.
    Walk walk;
    const auto found = m_calendars.find(code);
    if (found == m_calendars.end())
        return walk;
    walk.span = found->second.span;
    const std::vector<Day>& days = found->second.days;
    const auto step = [&walk](const Day& day) {
        // From a Friday with count 2, and Saturday and Sunday not working, the walk visits four
        // days, counts two and ends on Monday.
        ++walk.visited;
        walk.lastDay = day.date;
        if (day.working)
            ++walk.counted;
    };
    if (found->second.ascending) {
        auto next =
            std::lower_bound(days.begin(), days.end(), from,
                             [](const Day& day, rtl::DateTime value) { return day.date < value; });
        walk.restricted = static_cast<std::size_t>(days.end() - next);
        for (; walk.counted < count && next != days.end(); ++next)
            step(*next);
    } else {
        const auto onOrAfter = [from](const Day& day) { return day.date >= from; };
        // Counted in a pass of its own, because the walk below may stop before the last day.
        walk.restricted =
            static_cast<std::size_t>(std::count_if(days.begin(), days.end(), onOrAfter));
        for (auto next = days.begin(); walk.counted < count && next != days.end(); ++next) {
            if (onOrAfter(*next))
                step(*next);
        }
    }
    return walk;
}

}  // namespace DNmPvaca
