#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <vector>

struct icalcomponent_impl;

namespace appserver {

// The holidays of an iCalendar file (RFC 5545), as official and shared
// calendars publish them: every all-day event is a day off, a recurring one
// (RRULE, RDATE, EXDATE) on each of its occurrences. Events with a time of
// day are meetings, not holidays, and are left out.
class HolidayFile {
public:
    // The largest file read: a country's holidays for decades take a few
    // kilobytes, so anything larger is not such a calendar.
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // Reads and parses the file at `path`. Raises rtl::Exception, naming the
    // file, when it cannot be read, is larger than kMaxBytes, is not a valid
    // iCalendar text or holds no all-day event.
    static HolidayFile read(const QString& path);
    // The same for a text already read; `name` names it in messages.
    static HolidayFile parse(const QByteArray& text, const QString& name);

    HolidayFile(HolidayFile&&) noexcept;
    HolidayFile& operator=(HolidayFile&&) noexcept;
    ~HolidayFile();

    // The holidays from 1 January of `firstYear` to 31 December of
    // `lastYear`, ascending, each day once. Raises rtl::Exception, naming the
    // event and its day, when an event that does not recur falls outside
    // those years: a file meant for other years is refused, not half used.
    std::vector<QDate> days(int firstYear, int lastYear) const;

    const QString& name() const { return m_name; }

private:
    struct Free {
        void operator()(icalcomponent_impl* calendar) const;
    };

    HolidayFile(std::unique_ptr<icalcomponent_impl, Free> calendar, QString name);

    std::unique_ptr<icalcomponent_impl, Free> m_calendar;
    QString m_name;
};

}  // namespace appserver
