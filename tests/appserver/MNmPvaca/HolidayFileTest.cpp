// The holidays an iCalendar file gives for a calendar's years, and the files
// that are refused whole.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "appserver/MNmPvaca/HolidayFile.h"
#include "rtl/Exception.h"

namespace {

using appserver::HolidayFile;

// The macro must expand to a string literal, since the compiler joins it with the "/" next to it.
// The returned path also appears inside expected messages, so both sides have to be built here.
QString fixture(const char* name)
{
    return QStringLiteral(MORVAT_HOLIDAY_FIXTURES "/") + QString::fromLatin1(name);
}

// festivos.ics: 1 and 6 January 2026, 20 January every year from 2020 on,
// and a meeting with a time of day on 13 January 2026.
TEST(HolidayFileTest, FixedDaysAndEachYearOfAYearlyEvent)
{
    const HolidayFile file = HolidayFile::read(fixture("festivos.ics"));
    const std::vector<QDate> expected = {QDate(2026, 1, 1), QDate(2026, 1, 6), QDate(2026, 1, 20),
                                         QDate(2027, 1, 20)};
    // Compared as a whole vector, so the days must come back in ascending order although the 20
    // January ones stem from a single event.
    EXPECT_EQ(file.days(2026, 2027), expected);
    // The yearly event starts in 2020: none before.
    EXPECT_EQ(file.days(2018, 2026).front(), QDate(2020, 1, 20));
    // Seven 20 Januaries, from 2020 to 2026, plus 1 and 6 January 2026 make nine.
    EXPECT_EQ(file.days(2018, 2026).size(), 9u);
}

TEST(HolidayFileTest, AnEventThatDoesNotRecurOutsideTheYearsIsRefused)
{
    const HolidayFile file = HolidayFile::read(fixture("festivos.ics"));
    try {
        // The yearly event has days in 2027 to 2030, but both single days of 2026 lie before them.
        // The refusal names the first of the two, and comes from days(), not from read(), because
        // the years are not known until then.
        file.days(2027, 2030);
        FAIL() << "accepted";
    } catch (const rtl::Exception& refusal) {
        EXPECT_EQ(refusal.message(),
                  QStringLiteral("El evento \"Año Nuevo\" del 01/01/2026 del archivo %1 está "
                                 "fuera de los años del calendario (2027 a 2030).")
                      .arg(fixture("festivos.ics")));
    }
}

TEST(HolidayFileTest, FilesThatAreNoHolidayCalendarAreRefused)
{
    // The cases built on these two differ only in what stands between them. Unterminated leaves
    // out the tail on purpose, so the event and the calendar stay open.
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n";
    const QByteArray tail = "SUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const struct {
        const char* name;
        // A QByteArray carries its own length, which the NulByte case needs: a plain C string
        // would end at the zero byte and lose the tail.
        QByteArray text;
        // A fragment of the message, looked for anywhere in it. It is UTF-16, so the accented
        // letters compare without regard to the encoding of narrow literals.
        const char16_t* expected;
    } cases[] = {
        {"NotICalendar", "hola\n", u"no es un calendario iCalendar"},
        {"Unterminated", head + "DTSTART;VALUE=DATE:20260101\r\n",
         u"no es un calendario iCalendar"},
        {"AnotherComponent", "BEGIN:VTODO\r\nSUMMARY:x\r\nEND:VTODO\r\n",
         u"no es un calendario iCalendar"},
        {"NulByte", head + "DTSTART;VALUE=DATE:20260101\r\n" + QByteArray(1, '\0') + tail,
         u"no es un calendario iCalendar"},
        {"BadLine", head + "DTSTART;VALUE=DATE:20260101\r\nesto no es una propiedad\r\n" + tail,
         u"tiene 1 línea(s) que no son iCalendar válido"},
        {"NoSuchDay", head + "DTSTART;VALUE=DATE:20261340\r\n" + tail,
         u"El evento \"x\" del archivo prueba.ics tiene una fecha que no existe"},
        {"OnlyTimedEvents", head + "DTSTART:20260101T080000\r\n" + tail,
         u"no tiene eventos de día completo"},
        {"NoEvents", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n",
         u"no tiene eventos de día completo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The second argument is a name for the messages; nothing called prueba.ics exists on
            // disk. The NoSuchDay case expects to find it in its text.
            HolidayFile::parse(c.text, QStringLiteral("prueba.ics"));
            // Unlike FAIL(), this does not return, so the remaining cases still run after one is
            // wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const rtl::Exception& refusal) {
            EXPECT_TRUE(refusal.message().contains(QString::fromUtf16(c.expected)))
                << refusal.message().toStdString();
        }
    }
}

TEST(HolidayFileTest, UnreadableMalformedAndOversizedFilesAreRefused)
{
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("grande.ics"));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused. The expected message gives
    // that limit as 1024 KiB, so changing kMaxBytes means changing the text below too.
    file.write(QByteArray(HolidayFile::kMaxBytes + 1, ' '));
    // Closing writes out buffered bytes; before that, read() could find a shorter file through its
    // path and refuse it for another reason.
    file.close();
    const struct {
        QString path;
        QString expected;
    } cases[] = {
        {fixture("malformado.ics"),
         QStringLiteral("El archivo %1 tiene 1 línea(s) que no son iCalendar válido.")
             .arg(fixture("malformado.ics"))},
        {large, QStringLiteral("El archivo %1 tiene más de 1024 KiB: no es un calendario de "
                               "festivos.")
                    .arg(large)},
        {dir.filePath(QStringLiteral("no-existe.ics")),
         QStringLiteral("No se pudo leer el archivo %1")
             .arg(dir.filePath(QStringLiteral("no-existe.ics")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            HolidayFile::read(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const rtl::Exception& refusal) {
            // Only the start is compared, because the text for an unreadable file stops at the
            // path here and may go on after it.
            EXPECT_TRUE(refusal.message().startsWith(c.expected))
                << refusal.message().toStdString();
        }
    }
}

}  // namespace
