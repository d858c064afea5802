/*
 * Reads an iCalendar file with libical and lists the dates its all-day events cover. read() loads
 * a bounded amount of text for parse(), which refuses a calendar with unreadable lines, impossible
 * start dates or no all-day event, and days() later expands the events between two years. Both go
 * through forEachAllDayEvent, so events with a time of day are passed over. The unique_ptr owns
 * the whole component tree, and the event pointers handled here are borrowed from it.
 */
#include "appserver/MNmPvaca/HolidayFile.h"

#include <QDateTime>
#include <QFile>

#include <libical/ical.h>

#include <algorithm>

#include "rtl/Exception.h"

namespace appserver {
namespace {

QDate dateOf(const icaltimetype& time)
{
    return QDate(time.year, time.month, time.day);
}

// The null date is already marked as a date without a time, so only the three date fields need
// filling.
icaltimetype icalDate(const QDate& date)
{
    icaltimetype time = icaltime_null_date();
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    return time;
}

// The value type decides, not the hour: a DTSTART of 20260101 is all-day, while 20260101T000000 is
// a timed event although it starts at midnight.
bool isAllDay(icalcomponent* event)
{
    const icaltimetype start = icalcomponent_get_dtstart(event);
    return !icaltime_is_null_time(start) && start.is_date;
}

// days() accepts a start outside the requested years only for events that recur by a rule or by
// listed dates.
bool recurs(icalcomponent* event)
{
    return icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
           icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
}

// How many days an all-day event covers: DTEND is the day after its last
// (or DURATION says); without either it is its one day.
int lengthInDays(icalcomponent* event)
{
    const icaltimetype start = icalcomponent_get_dtstart(event);
    const icaltimetype end = icalcomponent_get_dtend(event);
    if (icaltime_is_null_time(end))
        return 1;
    // A DTSTART of 20260402 with a DTEND of 20260404 gives 2, for 2 and 3 April. The minimum of 1
    // covers a DTEND that is equal to the start or before it.
    return std::max<qint64>(1, dateOf(start).daysTo(dateOf(end)));
}

QString summaryOf(icalcomponent* event)
{
    const char* summary = icalcomponent_get_summary(event);
    return summary ? QString::fromUtf8(summary) : QStringLiteral("(sin título)");
}

// libical keeps the position of this walk inside the calendar component itself. A visitor must
// therefore not start another walk over the same calendar, and days(), though const, must not run
// twice at once on one object.
template <class Visit>
void forEachAllDayEvent(icalcomponent* calendar, Visit visit)
{
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        if (isAllDay(event))
            visit(event);
    }
}

// Passes the output list and the event's length through the untyped pointer of the libical
// callback; the list belongs to days().
struct Occurrences {
    std::vector<QDate>* days;
    int length;
};

void addOccurrence(icalcomponent*, icaltime_span* span, void* data)
{
    const auto* occurrences = static_cast<const Occurrences*>(data);
    // An all-day occurrence starts at midnight UTC of its day.
    const QDate first = QDateTime::fromSecsSinceEpoch(span->start, Qt::UTC).date();
    // Adds every day the occurrence covers, without regard to range or duplicates, which days()
    // clears up afterwards.
    for (int day = 0; day < occurrences->length; ++day)
        occurrences->days->push_back(first.addDays(day));
}

}  // namespace

void HolidayFile::Free::operator()(icalcomponent_impl* calendar) const
{
    icalcomponent_free(calendar);
}

HolidayFile::HolidayFile(std::unique_ptr<icalcomponent_impl, Free> calendar, QString name)
    : m_calendar(std::move(calendar)), m_name(std::move(name))
{
}

HolidayFile::HolidayFile(HolidayFile&&) noexcept = default;
HolidayFile& HolidayFile::operator=(HolidayFile&&) noexcept = default;
HolidayFile::~HolidayFile() = default;

HolidayFile HolidayFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw rtl::Exception(
            QStringLiteral("No se pudo leer el archivo %1: %2.").arg(path, file.errorString()));
    }
    // One byte more than allowed tells a file that is too large, also for a
    // pipe, whose size is not known beforehand.
    const QByteArray text = file.read(kMaxBytes + 1);
    if (text.size() > kMaxBytes) {
        throw rtl::Exception(
            QStringLiteral("El archivo %1 tiene más de %2 KiB: no es un calendario de festivos.")
                .arg(path)
                .arg(kMaxBytes / 1024));
    }
    return parse(text, path);
}

HolidayFile HolidayFile::parse(const QByteArray& text, const QString& name)
{
    // The parser reads a C string: a NUL byte would hide what follows it.
    std::unique_ptr<icalcomponent_impl, Free> calendar(
        text.contains('\0') ? nullptr : icalparser_parse_string(text.constData()));
    // Text with several top-level components parses to a root of another kind, so two calendars in
    // one file are refused here as well.
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT) {
        throw rtl::Exception(
            QStringLiteral("El archivo %1 no es un calendario iCalendar (BEGIN:VCALENDAR ... "
                           "END:VCALENDAR).")
                .arg(name));
    }
    // The parser keeps going past a line it cannot read and records it as
    // an error property; such a file is not used at all.
    if (const int errors = icalcomponent_count_errors(calendar.get()); errors > 0) {
        throw rtl::Exception(
            QStringLiteral("El archivo %1 tiene %2 línea(s) que no son iCalendar válido.")
                .arg(name)
                .arg(errors));
    }
    bool anyAllDay = false;
    forEachAllDayEvent(calendar.get(), [&](icalcomponent* event) {
        // The parser takes any eight digits as a date: 20261340 too.
        const icaltimetype start = icalcomponent_get_dtstart(event);
        // Checking here lets days() rely on a valid start date for each all-day event.
        if (!QDate::isValid(start.year, start.month, start.day)) {
            throw rtl::Exception(
                QStringLiteral("El evento \"%1\" del archivo %2 tiene una fecha que no existe.")
                    .arg(summaryOf(event), name));
        }
        anyAllDay = true;
    });
    if (!anyAllDay) {
        throw rtl::Exception(
            QStringLiteral("El archivo %1 no tiene eventos de día completo (días festivos).")
                .arg(name));
    }
    return HolidayFile(std::move(calendar), name);
}

std::vector<QDate> HolidayFile::days(int firstYear, int lastYear) const
{
    const QDate first(firstYear, 1, 1);
    const QDate last(lastYear, 12, 31);
    std::vector<QDate> days;
    forEachAllDayEvent(m_calendar.get(), [&](icalcomponent* event) {
        const QDate start = dateOf(icalcomponent_get_dtstart(event));
        // A recurring event may have begun long before the range, such as a yearly one dated 1970,
        // and still fall inside it. A single event outside the range is an error: one dated 2025
        // is refused when only 2026 is asked for.
        if (!recurs(event) && (start < first || start > last)) {
            throw rtl::Exception(
                QStringLiteral("El evento \"%1\" del %2 del archivo %3 está fuera de los años "
                               "del calendario (%4 a %5).")
                    .arg(summaryOf(event), start.toString(QStringLiteral("dd/MM/yyyy")), m_name)
                    .arg(firstYear)
                    .arg(lastYear));
        }
        Occurrences occurrences{&days, lengthInDays(event)};
        // The end passed is the day after the last one, so that 31 December lies wholly inside the
        // range.
        icalcomponent_foreach_recurrence(event, icalDate(first), icalDate(last.addDays(1)),
                                         addOccurrence, &occurrences);
    });
    // An event of two days starting on 31 December 2026 also adds 1 January 2027, which is dropped
    // when 2026 is the last year.
    std::erase_if(days, [&](const QDate& day) { return day < first || day > last; });
    // Sorting must come first, because std::unique removes only neighbouring duplicates, such as
    // two events on the same day.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

}  // namespace appserver
