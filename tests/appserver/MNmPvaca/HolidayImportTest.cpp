// Holidays of an iCalendar file marked in a demo company's calendar: exactly
// the file's days change, each calendar within its own years, and a refusal
// leaves every calendar as it was.
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "SqlBackendTest.h"
#include "appserver/MNmPvaca/HolidayFile.h"
#include "appserver/MNmPvaca/HolidayImport.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace {

using appserver::HolidayFile;

// The demo data's one company and its vacation calendar.
constexpr int kCompany = 1;
constexpr int kCalendar = 1;

// What a calendar day holds that an import may touch. The defaulted == compares the user as well,
// so a day rewritten with the same kind and worked flag still counts as changed if its user
// differs.
struct DayRow {
    QString kind;
    QString worked;
    QString user;
    bool operator==(const DayRow&) const = default;
};

class HolidayImportTest : public morvat::testing::SqlBackendTest {
protected:
    // The base class prepares first, then the seeder fills its database with the company and
    // calendar that the tests read and change.
    void prepare() override
    {
        SqlBackendTest::prepare();
        appserver::Seeder({1, 5, 1, QDate(2025, 6, 30)}).run(db());
    }

    // The company's calendar days, by calendar type and date.
    std::map<std::pair<int, QDate>, DayRow> calendars() const
    {
        // The calendar type is part of the key, so the same date in two calendars gives two
        // entries. Trimming removes the padding of fixed-width columns, which lets the tests
        // compare with plain texts such as F or ANA.
        std::map<std::pair<int, QDate>, DayRow> days;
        QSqlQuery query(db());
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
        // return the map.
        EXPECT_TRUE(query.exec(
            QStringLiteral(
                "SELECT COD_TIPC, FEC_CALE, TIP_DIAS, IND_LABO, ACT_USUA FROM GN_CALEN WHERE "
                "COD_EMPR = %1")
                .arg(kCompany)));
        while (query.next()) {
            days[{query.value(0).toInt(), rtl::toQDate(query.value(1).toDouble())}] = {
                query.value(2).toString().trimmed(), query.value(3).toString().trimmed(),
                query.value(4).toString().trimmed()};
        }
        return days;
    }

    // A second calendar type, a copy of the demo one for 2026 only.
    void copyCalendarFor2026(int type)
    {
        QSqlQuery query(db());
        // The new type takes the place of COD_TIPC in the SELECT list, so the copied rows differ
        // from their source in that column alone. BETWEEN includes both ends, which gives the 365
        // days of 2026. The arg calls fill the markers from the lowest number up, so their order
        // must follow %1 to %5.
        ASSERT_TRUE(query.exec(
            QStringLiteral("INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, "
                           "IND_LABO, ACT_USUA, ACT_HORA, ACT_ESTA) SELECT COD_EMPR, %1, "
                           "FEC_CALE, TIP_DIAS, IND_LABO, ACT_USUA, ACT_HORA, ACT_ESTA FROM "
                           "GN_CALEN WHERE COD_EMPR = %2 AND COD_TIPC = %3 AND FEC_CALE "
                           "BETWEEN %4 AND %5")
                .arg(type)
                .arg(kCompany)
                .arg(kCalendar)
                .arg(rtl::fromQDate(QDate(2026, 1, 1)))
                .arg(rtl::fromQDate(QDate(2026, 12, 31)))));
    }
};

// Works out from the file which days must be holidays in each calendar, then compares every row
// before and after, so a day changed by mistake fails as much as one left out.
TEST_P(HolidayImportTest, MarksExactlyTheFilesDaysOfEachCalendarsYears)
{
    copyCalendarFor2026(7);
    const auto before = calendars();
    const HolidayFile file =
        HolidayFile::read(QStringLiteral(MORVAT_HOLIDAY_FIXTURES "/festivos.ics"));
    const appserver::HolidayImportSummary summary =
        appserver::importHolidays(db(), file, kCompany, {kCalendar, 7}, QStringLiteral("ANA"));

    // The demo calendar spans 2015 to 2030; the copy only 2026.
    std::set<std::pair<int, QDate>> imported;
    // The expected days come from the file object itself; that it reads festivos.ics rightly is
    // checked in HolidayFileTest.
    for (const QDate& day :
         file.days(appserver::Seeder::kFirstCalendarYear, appserver::Seeder::kLastCalendarYear))
        imported.insert({kCalendar, day});
    for (const QDate& day : file.days(2026, 2026))
        imported.insert({7, day});
    // 20 January of 2020 to 2030 and two days of 2026; those three in the copy.
    ASSERT_EQ(imported.size(), 16u);
    int changed = 0;
    const auto after = calendars();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [key, row] : after) {
        // at() throws when the import has added a date that was not there, which the equal sizes
        // above would not show if another had gone.
        const DayRow& old = before.at(key);
        SCOPED_TRACE(key.second.toString(Qt::ISODate).toStdString());
        if (!imported.contains(key)) {
            EXPECT_EQ(row, old);
            continue;
        }
        EXPECT_EQ(row.kind, u"F");
        EXPECT_EQ(row.worked, u"N");
        // A day that was F and N already must stay exactly as it was, its user included; ANA may
        // appear only on rows that really changed.
        if (old.kind != u"F" || old.worked != u"N") {
            ++changed;
            EXPECT_EQ(row.user, u"ANA");
        } else {
            EXPECT_EQ(row, old);
        }
    }
    EXPECT_EQ(summary.changed, changed);
    // Each imported day falls into one of the two counts, so together they give 16.
    EXPECT_EQ(summary.alreadyHolidays, 16 - changed);
    // New Year's Day is a holiday of the demo data already, in both.
    EXPECT_GE(summary.alreadyHolidays, 2);
}

TEST_P(HolidayImportTest, ARefusalChangesNoCalendar)
{
    copyCalendarFor2026(7);
    const auto before = calendars();
    const HolidayFile file =
        HolidayFile::read(QStringLiteral(MORVAT_HOLIDAY_FIXTURES "/festivos.ics"));
    // 5 January 2027 lies within the demo calendar's years, 2015 to 2030, but outside the copy's
    // single year. The first calendar of that case could thus be imported and the second not,
    // which shows whether a refusal undoes or avoids work on the first.
    const QByteArray later =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270105\r\n"
        "SUMMARY:Solo 2027\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const struct {
        const char* name;
        // Binding a temporary to this reference is sound because the braces initialise an
        // aggregate, which extends the life of the parsed file to that of cases. A constructor or
        // a helper function in between would leave it dangling.
        const HolidayFile& file;
        std::vector<int> calendars;
        QString expected;
    } cases[] = {
        {"CalendarTheCompanyLacks",
         file,
         {kCalendar, 99},
         QStringLiteral("La empresa 1 no tiene el calendario 99.")},
        {"EventOutsideTheSecondCalendarsYears",
         HolidayFile::parse(later, QStringLiteral("x.ics")),
         {kCalendar, 7},
         QStringLiteral("El evento \"Solo 2027\" del 05/01/2027 del archivo x.ics está fuera de "
                        "los años del calendario (2026 a 2026).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            appserver::importHolidays(db(), c.file, kCompany, c.calendars, QStringLiteral("ANA"));
            ADD_FAILURE() << "accepted";
        } catch (const rtl::Exception& refusal) {
            EXPECT_EQ(refusal.message(), c.expected);
        }
        // One snapshot serves both cases: it was taken after the copy was made, and each refusal
        // has to leave the table equal to it.
        EXPECT_TRUE(calendars() == before);
    }
}

TEST_P(HolidayImportTest, ADayMissingFromTheCalendarIsRefused)
{
    QSqlQuery query(db());
    // Takes away a day in the middle of the calendar, so the years it spans stay the same. The
    // refusal is therefore about the missing row, not about an event outside the years. Days of
    // earlier years and 1 January 2026 are still there, and must remain unmarked.
    ASSERT_TRUE(query.exec(QStringLiteral("DELETE FROM GN_CALEN WHERE FEC_CALE = %1")
                               .arg(rtl::fromQDate(QDate(2026, 1, 6)))));
    const auto before = calendars();
    const HolidayFile file =
        HolidayFile::read(QStringLiteral(MORVAT_HOLIDAY_FIXTURES "/festivos.ics"));
    try {
        appserver::importHolidays(db(), file, kCompany, {kCalendar}, QStringLiteral("ANA"));
        ADD_FAILURE() << "accepted";
    } catch (const rtl::Exception& refusal) {
        EXPECT_EQ(refusal.message(),
                  QStringLiteral("El calendario 1 de la empresa 1 no tiene el día 06/01/2026."));
    }
    EXPECT_TRUE(calendars() == before);
}

// TEST_P only describes tests; they run for the parameters given here.
MORVAT_INSTANTIATE_BACKENDS(HolidayImportTest);

}  // namespace
