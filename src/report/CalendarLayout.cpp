/*
 * Turns absence data into sheets of positioned cells, one month at a time. A Layout is built for a
 * single call: its constructor counts who is away per group and day, then flattens groups,
 * sections and people into a list of lines, one per table row. sheets() cuts that list once into
 * page-sized runs and repeats the runs for each month, adding the header and then the rows. Cells
 * are appended in painting order, so shading must be pushed before whatever is drawn over it. The
 * lines point into the input data and the day counts, which have to stay unchanged while the
 * layout runs.
 */
#include "report/CalendarLayout.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace report {

namespace {

using Kind = CalendarCellKind;

// The month title, the day numbers and the weekday letters. header() places these rows by hand, so
// a change here needs one there.
constexpr int kHeaderRows = 3;
constexpr int kColumns = 31;
// A group caption, a section caption and a row: a fresh sheet always
// takes a caption together with what it heads.
constexpr int kLeastRows = 3;

const std::array<QString, 12> kMonthNames = {
    u"Enero"_s, u"Febrero"_s, u"Marzo"_s,      u"Abril"_s,   u"Mayo"_s,      u"Junio"_s,
    u"Julio"_s, u"Agosto"_s,  u"Septiembre"_s, u"Octubre"_s, u"Noviembre"_s, u"Diciembre"_s};
// Monday first, to match QDate::dayOfWeek(), which numbers Monday 1 and Sunday 7.
constexpr std::array<QChar, 7> kWeekdayLetters = {u'L', u'M', u'X', u'J', u'V', u'S', u'D'};

enum class LineKind : std::uint8_t { GroupCaption, SectionCaption, Person, Absent };

// Per day of the range, from its first day: 1 when away.
using DayFlags = std::vector<char>;

// One table row, before it is known on which sheet it lands. The pointers are borrowed; a null
// text on a group caption marks the repeated caption of a continued group.
struct Line {
    LineKind kind;
    std::size_t group;
    const QString* text = nullptr;   // captions and names
    const DayFlags* away = nullptr;  // people
};

bool isCaption(const Line& line)
{
    return line.kind == LineKind::GroupCaption || line.kind == LineKind::SectionCaption;
}

// Counts cover the whole range rather than one month, so every sheet reads them through
// dayIndex().
struct GroupDays {
    std::vector<DayFlags> people;  // in the order of the group's lines
    std::vector<int> absent;       // per day of the range
    double warningAbove = 0.0;
};

class Layout {
public:
    // The range includes both ends, so 10 to 12 January gives 3 days; a reversed range is clamped
    // to 0. countDays() has to run before makeLines(), which stores pointers to the flags it
    // builds.
    Layout(const CalendarData& data, const CalendarGeometry& geometry)
        : m_data(data),
          m_geometry(geometry),
          m_dayWidth((geometry.body.width() - geometry.labelWidth) / kColumns),
          m_days(static_cast<std::size_t>(std::max<qint64>(data.from.daysTo(data.to) + 1, 0)))
    {
        countDays();
        makeLines();
    }

    std::vector<CalendarSheet> sheets() const
    {
        std::vector<CalendarSheet> sheets;
        if (m_days == 0) {
            return sheets;
        }
        const std::vector<std::vector<Line>> pages = paged();
        // Steps through first days of months, so adding a month never meets a shorter one. The
        // range is then clipped to each month: 20 January to 5 March gives sheets for 20-31
        // January, the whole of February and 1-5 March.
        for (QDate month(m_data.from.year(), m_data.from.month(), 1); month <= m_data.to;
             month = month.addMonths(1)) {
            const QDate first = std::max(month, m_data.from);
            const QDate last = std::min(month.addMonths(1).addDays(-1), m_data.to);
            for (const std::vector<Line>& lines : pages) {
                CalendarSheet sheet{first, last, {}};
                header(sheet);
                body(sheet, lines);
                sheets.push_back(std::move(sheet));
            }
        }
        return sheets;
    }

private:
    // Valid for days inside the range; the callers clip to it first.
    std::size_t dayIndex(QDate day) const
    {
        return static_cast<std::size_t>(m_data.from.daysTo(day));
    }

    // With a body 810 wide and labels of 190, a day is 20 wide: the 1st starts at 190 and the 31st
    // at 790.
    double dayLeft(QDate day) const { return m_geometry.labelWidth + (day.day() - 1) * m_dayWidth; }

    // Rows count from 0 below the header, so with rows of 14 the first one starts at 42.
    double rowTop(std::size_t row) const
    {
        return (kHeaderRows + static_cast<double>(row)) * m_geometry.rowHeight;
    }

    void countDays()
    {
        for (const CalendarGroup& group : m_data.groups) {
            GroupDays days;
            days.absent.assign(m_days, 0);
            for (const CalendarSection& section : group.sections) {
                for (const CalendarPerson& person : section.people) {
                    days.people.push_back(awayDays(person));
                    for (std::size_t day = 0; day < m_days; ++day) {
                        // The flags are 0 or 1, so a person with overlapping absences still counts
                        // once on a day.
                        days.absent[day] += days.people.back()[day];
                    }
                }
            }
            // Kept as a fraction and compared with a strict "greater than": a third of 10 people
            // is 3.33, so 3 away is a plain count and 4 is a warning.
            days.warningAbove = m_data.warningShare * static_cast<double>(days.people.size());
            m_groupDays.push_back(std::move(days));
        }
    }

    DayFlags awayDays(const CalendarPerson& person) const
    {
        DayFlags flags(m_days, 0);
        for (const DaySpan& span : person.away) {
            // Clipping keeps dayIndex() within the flags. A span wholly outside the range ends up
            // with first after last, and the loop does nothing.
            const QDate first = std::max(span.first, m_data.from);
            const QDate last = std::min(span.last, m_data.to);
            for (QDate day = first; day <= last; day = day.addDays(1)) {
                flags[dayIndex(day)] = 1;
            }
        }
        return flags;
    }

    void makeLines()
    {
        for (std::size_t g = 0; g < m_data.groups.size(); ++g) {
            const CalendarGroup& group = m_data.groups[g];
            m_lines.push_back({LineKind::GroupCaption, g, &group.caption});
            // Runs on across the group's sections, because countDays() stored the flags of all its
            // people in one list, in this same order.
            std::size_t person = 0;
            for (const CalendarSection& section : group.sections) {
                m_lines.push_back({LineKind::SectionCaption, g, &section.caption});
                for (const CalendarPerson& member : section.people) {
                    m_lines.push_back(
                        {LineKind::Person, g, &member.name, &m_groupDays[g].people[person++]});
                }
            }
            m_lines.push_back({LineKind::Absent, g});
        }
    }

    // The lines of each sheet down a month. A sheet that starts inside a
    // group opens with the group's caption again (a caption line with no
    // text of its own, see body()).
    std::vector<std::vector<Line>> paged() const
    {
        // Whole rows left under the header: a body of 140 with rows of 14 holds 10 - 3 = 7. The
        // tiny addition stops a rounding error from losing a row when the height is an exact
        // multiple.
        const auto capacity = static_cast<std::size_t>(
            std::max(0.0, m_geometry.body.height() / m_geometry.rowHeight - kHeaderRows + 1e-9));
        if (capacity < kLeastRows) {
            return {{}};
        }
        std::vector<std::vector<Line>> pages;
        for (std::size_t i = 0; i < m_lines.size();) {
            std::vector<Line> page;
            // The repeated caption takes up a row of the capacity like any other line.
            if (m_lines[i].kind != LineKind::GroupCaption) {
                page.push_back({LineKind::GroupCaption, m_lines[i].group});
            }
            while (i < m_lines.size() && page.size() < capacity) {
                // Looks ahead over consecutive captions to the first line after them, so that they
                // move to the next sheet together. With 7 rows of which 5 are used, a group
                // caption, a section caption and a person need 3, so the sheet ends with 2 rows
                // empty. A line that is not a caption just takes the next free row.
                std::size_t run = i;
                while (run < m_lines.size() && isCaption(m_lines[run])) {
                    ++run;
                }
                const std::size_t needed = run - i + (run < m_lines.size() ? 1 : 0);
                if (run > i && page.size() + needed > capacity) {
                    break;
                }
                page.push_back(m_lines[i++]);
            }
            pages.push_back(std::move(page));
        }
        // Without groups there are no lines; one empty page still makes sheets() produce each
        // month's header.
        if (pages.empty()) {
            pages.emplace_back();
        }
        return pages;
    }

    void header(CalendarSheet& sheet) const
    {
        const double rowHeight = m_geometry.rowHeight;
        sheet.cells.push_back(
            {Kind::Month,
             {m_geometry.labelWidth, 0.0, kColumns * m_dayWidth, rowHeight},
             u"%1 %2"_s.arg(kMonthNames[sheet.first.month() - 1]).arg(sheet.first.year())});
        for (QDate day = sheet.first; day <= sheet.last; day = day.addDays(1)) {
            const double left = dayLeft(day);
            // Pushed before the number and the letter, as one fill two rows high behind both.
            if (day.dayOfWeek() >= Qt::Saturday) {
                sheet.cells.push_back(
                    {Kind::Weekend, {left, rowHeight, m_dayWidth, 2 * rowHeight}, {}});
            }
            sheet.cells.push_back({Kind::DayNumber,
                                   {left, rowHeight, m_dayWidth, rowHeight},
                                   QString::number(day.day())});
            sheet.cells.push_back({Kind::Weekday,
                                   {left, 2 * rowHeight, m_dayWidth, rowHeight},
                                   QString(kWeekdayLetters[day.dayOfWeek() - 1])});
        }
    }

    void body(CalendarSheet& sheet, const std::vector<Line>& lines) const
    {
        // Splits the sheet's lines into runs of one group, since rest days differ from group to
        // group.
        for (std::size_t from = 0; from < lines.size();) {
            std::size_t to = from;
            while (to < lines.size() && lines[to].group == lines[from].group) {
                ++to;
            }
            groupRun(sheet, lines, from, to);
            from = to;
        }
    }

    // Lines [from, to) of one group: the rest days shade everything under
    // its caption, and bars and counts go over the shade.
    void groupRun(CalendarSheet& sheet, const std::vector<Line>& lines, std::size_t from,
                  std::size_t to) const
    {
        const CalendarGroup& group = m_data.groups[lines[from].group];
        // The caption row stays unshaded, and a run with nothing under its caption gets no shade.
        const std::size_t shadeFrom = lines[from].kind == LineKind::GroupCaption ? from + 1 : from;
        if (shadeFrom < to) {
            for (QDate day = sheet.first; day <= sheet.last; day = day.addDays(1)) {
                if (group.restDays.contains(day)) {
                    sheet.cells.push_back({Kind::RestDay,
                                           {dayLeft(day), rowTop(shadeFrom), m_dayWidth,
                                            rowTop(to) - rowTop(shadeFrom)},
                                           {}});
                }
            }
        }
        for (std::size_t row = from; row < to; ++row) {
            line(sheet, lines[row], row);
        }
    }

    void line(CalendarSheet& sheet, const Line& line, std::size_t row) const
    {
        const double top = rowTop(row);
        const double rowHeight = m_geometry.rowHeight;
        const QRectF label(0.0, top, m_geometry.labelWidth, rowHeight);
        const QRectF across(0.0, top, m_geometry.body.width(), rowHeight);
        switch (line.kind) {
            case LineKind::GroupCaption:
                sheet.cells.push_back(
                    {Kind::GroupCaption, across,
                     line.text ? *line.text
                               : u"%1 (continúa)"_s.arg(m_data.groups[line.group].caption)});
                return;
            case LineKind::SectionCaption:
                sheet.cells.push_back({Kind::SectionCaption, across, *line.text});
                return;
            case LineKind::Person:
                sheet.cells.push_back({Kind::Person, label, *line.text});
                for (QDate day = sheet.first; day <= sheet.last; day = day.addDays(1)) {
                    // Rest days within an absence are marked too, so the bar runs on across them;
                    // they are left out of the counts alone.
                    if ((*line.away)[dayIndex(day)]) {
                        sheet.cells.push_back(
                            {Kind::Away, {dayLeft(day), top, m_dayWidth, rowHeight}, u"V"_s});
                    }
                }
                return;
            case LineKind::Absent:
                absent(sheet, line.group, top);
                return;
        }
    }

    void absent(CalendarSheet& sheet, std::size_t groupIndex, double top) const
    {
        const double rowHeight = m_geometry.rowHeight;
        sheet.cells.push_back(
            {Kind::AbsentCaption, {0.0, top, m_geometry.labelWidth, rowHeight}, u"Ausentes"_s});
        const CalendarGroup& group = m_data.groups[groupIndex];
        const GroupDays& days = m_groupDays[groupIndex];
        for (QDate day = sheet.first; day <= sheet.last; day = day.addDays(1)) {
            const int count = days.absent[dayIndex(day)];
            // Zeros are left blank, and a rest day shows no count even when people are away on it.
            if (count == 0 || group.restDays.contains(day)) {
                continue;
            }
            sheet.cells.push_back(
                {count > days.warningAbove ? Kind::AbsentWarning : Kind::AbsentCount,
                 {dayLeft(day), top, m_dayWidth, rowHeight},
                 QString::number(count)});
        }
    }

    // References to the caller's objects, which must outlive the Layout; layOutCalendar() uses it
    // as a temporary within one call.
    const CalendarData& m_data;
    const CalendarGeometry& m_geometry;
    double m_dayWidth;
    std::size_t m_days;
    std::vector<GroupDays> m_groupDays;
    std::vector<Line> m_lines;
};

}  // namespace

std::vector<CalendarSheet> layOutCalendar(const CalendarData& data,
                                          const CalendarGeometry& geometry)
{
    return Layout(data, geometry).sheets();
}

}  // namespace report
