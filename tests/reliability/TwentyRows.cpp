/*
 * Builds the company the reliability tests run on, drives the form to the point where the run can
 * start, and judges what the run stored. WriteCompany fills the database, and
 * LoadAndMarkTwentyRows picks out of the loaded grid the one row per employee to process.
 * ReadStoredVacations then takes a snapshot, and ExpectConsistent compares three of them: before,
 * now and after a complete run. The employee ranges in the header tie these steps together, so a
 * change to the written data must be matched in the marking and the reading.
 */
#include "TwentyRows.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>

#include "appserver/MNmPvaca/Schema.h"
#include "module/UNmPvaca/FormHarness.h"
#include "support/TestDatabase.h"

using namespace Qt::StringLiterals;

namespace morvat::testing {

namespace {

double day(int year, int month, int dayOfMonth)
{
    return rtl::EncodeDate(year, month, dayOfMonth);
}

// Ends the VALUES list of the statements in WriteCompany, closing parenthesis included. Each of
// them therefore leaves its own list open and names ACT_USUA, ACT_HORA and ACT_ESTA as its last
// columns.
const QString kAudit = u", 'SEED', 45000, 'A')"_s;

QString contractOf(int employee)
{
    return u"C-%1"_s.arg(employee);
}

}  // namespace

rtl::DateTime TwentyRowsToday()
{
    // Dates count in days, so an hour is 1/24: 10.0 / 24 adds ten hours to midnight.
    return rtl::EncodeDate(2019, 3, 15) + 10.0 / 24;
}

void WriteTwentyRows(const QSqlDatabase& db)
{
    WriteCompany(db, kEmployees, kFirstDeferral);
}

const Seed& twentyRowsSeed()
{
    static const Seed seed{u"twenty-rows"_s, [](const TestDatabase& database) {
                               const FreshConnection writer(database);
                               WriteTwentyRows(writer.db());
                           }};
    return seed;
}

void WriteCompany(const QSqlDatabase& db, int employees, int firstDeferral)
{
    appserver::Schema().ensure(db);
    // transaction() and commit() are not const, hence the copy. A copied QSqlDatabase refers to
    // the same connection, so the statements executed on `db` belong to this transaction, and the
    // 730 calendar days are not committed one by one.
    QSqlDatabase writer = db;
    writer.transaction();
    const int company = kTwentyRowsCompany;
    Exec(db,
         u"INSERT INTO GN_PROGR (COD_PROG, NOM_PROG, ACT_USUA, ACT_HORA, ACT_ESTA) "
         u"VALUES ('MNmPvaca', 'Programación de Vacaciones'"_s +
             kAudit);
    Exec(db,
         u"INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR, ACT_USUA, ACT_HORA, "
         u"ACT_ESTA) VALUES (?, 'CONFIABLE', 'Empresa Confiable', 900000009"_s +
             kAudit,
         {company});
    Exec(db,
         u"INSERT INTO NM_GPROT (COD_EMPR, COD_GPRO, NOM_GPRO, CAL_VACA, ACT_USUA, ACT_HORA, "
         u"ACT_ESTA) VALUES (?, 1, 'Grupo 1', 90"_s +
             kAudit,
         {company});
    Exec(db,
         u"INSERT INTO NM_PARCO (COD_EMPR, COD_VACT, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, 3"_s +
             kAudit,
         {company});
    // Both ends are included, and whole-day steps are exact in a double.
    for (double d = day(2018, 1, 1); d <= day(2019, 12, 31); ++d) {
        const int weekday = rtl::DayOfWeek(d);  // 1 Sunday .. 7 Saturday
        // Only the weekday decides, public holidays are not told apart: Monday 1 January 2018
        // gives 2 and is stored as H/S, Saturday 6 January gives 7 and is stored as D/N.
        const bool working = weekday != 1 && weekday != 7;
        Exec(db,
             u"INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, IND_LABO, ACT_USUA, "
             u"ACT_HORA, ACT_ESTA) VALUES (?, 90, ?, ?, ?"_s +
                 kAudit,
             {company, d, working ? u"H"_s : u"D"_s, working ? u"S"_s : u"N"_s});
    }
    for (int employee = kFirstEmployee; employee < kFirstEmployee + employees; ++employee) {
        Exec(db,
             u"INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_USUA, ACT_HORA, "
             u"ACT_ESTA) VALUES (?, ?, ?, 'CONFIABLE'"_s +
                 kAudit,
             {company, employee, u"EMPLEADO %1"_s.arg(employee)});
        Exec(db,
             u"INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, SUE_BASI, TIP_CONT, "
             u"TIP_SALA, FEC_INGR, COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO, "
             u"COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, "
             u"COD_NIV7, RMT_NIVE, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, 'A', 1500000, "
             u"'I', 'F', ?, 11, 'AUX01', 1, 1, 5, NULL, 2, 'AB', 1, 12, 123, NULL, NULL, NULL, "
             u"NULL, 77"_s +
                 kAudit,
             {company, employee, contractOf(employee), day(2014, 2, 1)});
        // 15 days accrued less 10 taken leave the 5 that can still be scheduled.
        Exec(db,
             u"INSERT INTO NM_VACAC (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, FEC_CAU1, "
             u"FEC_CAU2, DIA_ACUM, DIA_TOMT, DIA_TOMD, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, "
             u"?, 1, 1, ?, ?, 15, 10, 0"_s +
                 kAudit,
             {company, employee, contractOf(employee), day(2018, 1, 1), day(2018, 12, 31)});
        // The deferral comes on top of the period row. With 20 employees and 216 as the first, 201
        // to 215 have the period alone and 216 to 220 have both.
        if (employee >= firstDeferral) {
            Exec(db,
                 u"INSERT INTO NM_APLVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, SEC_APLA, "
                 u"DIA_APLA, DIA_TOMA, TIP_INTE, TIP_DIAS, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES "
                 u"(?, ?, ?, 1, 1, 4, 0, 'I', 'H'"_s +
                     kAudit,
                 {company, employee, contractOf(employee)});
        }
    }
    writer.commit();
}

void LoadAndMarkTwentyRows(FormHarness& harness)
{
    harness.queryByExample(
        {FormHarness::equals(u"cod_empr"_s, QString::number(kTwentyRowsCompany))});
    // The order of the names fixes the indexes used below: 0 employee, 1 state, 3 start date.
    const QList<QStringList> rows =
        harness.rows({u"COD_EMPL"_s, u"EST_VACA"_s, u"SEC_EMPL"_s, u"FEC_DESD"_s});
    int marked = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const int employee = rows[i][0].toInt();
        const bool deferral = employee >= kFirstDeferral;
        // An employee may be offered in more rows than the one wanted. From 216 on only the "I"
        // row counts; below that it must be a "C" row starting on 1 January 2018. The date is
        // compared as text, so the grid has to show it as day/month/year.
        const bool wanted =
            deferral ? rows[i][1] == u"I" : rows[i][1] == u"C" && rows[i][3] == u"01/01/2018";
        if (wanted) {
            harness.mark(i);
            ++marked;
        }
    }
    // ASSERT_EQ leaves only this function; a caller that must not go on has to check for the
    // failure itself.
    ASSERT_EQ(marked, kEmployees) << "the load offers " << rows.size() << " rows";
}

void OpenAndMarkTwentyRows(FormHarness& harness)
{
    // The clock is pinned first, so that opening the form already sees the fixed day.
    harness.pinClock(TwentyRowsToday());
    harness.open();
    LoadAndMarkTwentyRows(harness);
}

QMap<int, QString> ReadScheduledVacations(const QSqlDatabase& db, QMap<int, double>* days)
{
    QMap<int, QString> rows;
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(u"SELECT * FROM NM_PROVA ORDER BY COD_EMPL, SEC_EMPL, SEC_APLA"_s));
    while (query.next()) {
        const QSqlRecord row = query.record();
        QStringList columns;
        for (int i = 0; i < row.count(); ++i) {
            if (row.fieldName(i).compare(u"ACT_HORA"_s, Qt::CaseInsensitive) == 0)
                continue;
            // Makes the text independent of the engine: PostgreSQL reports unquoted column names
            // in lower case and pads fixed-length text with blanks, SQLite does neither. NULL is
            // written out, so it differs from an empty value.
            columns << row.fieldName(i).toUpper() + u'=' +
                           (row.isNull(i) ? u"NULL"_s : row.value(i).toString().trimmed());
        }
        const int employee = query.value(u"COD_EMPL"_s).toInt();
        // Reported here because the insert below replaces the earlier row, after which the
        // duplicate could not be seen in the result.
        if (rows.contains(employee))
            ADD_FAILURE() << "employee " << employee << " has two scheduled vacations";
        rows.insert(employee, columns.join(u' '));
        if (days)
            days->insert(employee, query.value(u"DIA_DISF"_s).toDouble());
    }
    return rows;
}

QSet<int> LoggedEmployees(FormHarness& harness)
{
    QSet<int> employees;
    // Anchored at the start: "<b>201</b> ..." yields 201, and messages that do not open with a
    // bold number are passed over. An employee logged twice counts once.
    static const QRegularExpression code(u"^<b>(\\d+)</b>"_s);
    for (const QString& message : harness.logged()) {
        const QRegularExpressionMatch match = code.match(message);
        if (match.hasMatch())
            employees.insert(match.captured(1).toInt());
    }
    return employees;
}

StoredVacations ReadStoredVacations(const QSqlDatabase& db)
{
    StoredVacations stored;
    stored.scheduled = ReadScheduledVacations(db, &stored.days);
    QSqlQuery query(db);
    // Stops below the first deferral, since the period rows of 216 to 220 would otherwise share
    // their keys with the deferrals read next into the same map.
    EXPECT_TRUE(query.exec(
        u"SELECT COD_EMPL, DIA_TOMT FROM NM_VACAC WHERE COD_EMPL < %1"_s.arg(kFirstDeferral)));
    while (query.next())
        stored.taken.insert(query.value(0).toInt(), query.value(1).toDouble());
    EXPECT_TRUE(query.exec(u"SELECT COD_EMPL, DIA_TOMA FROM NM_APLVA"_s));
    while (query.next())
        stored.taken.insert(query.value(0).toInt(), query.value(1).toDouble());
    for (const QString& table : {u"NM_VACAC"_s, u"NM_APLVA"_s, u"NM_CONTR"_s, u"BI_EMPLE"_s,
                                 u"GN_CALEN"_s, u"GN_EMPRE"_s}) {
        EXPECT_TRUE(query.exec(u"SELECT COUNT(*) FROM "_s + table));
        stored.counts << table + u'=' + (query.next() ? query.value(0).toString() : u"?"_s);
    }
    return stored;
}

QString IntegrityCheck(const QSqlDatabase& db)
{
    if (db.driverName() != u"QSQLITE")
        return {};
    QSqlQuery query(db);
    // A sound database answers with the single row "ok". A check that cannot run returns a
    // different text, so a comparison with "ok" fails too.
    if (!query.exec(u"PRAGMA integrity_check"_s))
        return u"integrity_check failed to run"_s;
    QStringList lines;
    while (query.next())
        lines << query.value(0).toString();
    return lines.join(u'\n');
}

void ExpectConsistent(const StoredVacations& now, const StoredVacations& before,
                      const StoredVacations& complete, const std::string& context)
{
    EXPECT_EQ(now.counts, before.counts) << context;
    ASSERT_EQ(complete.scheduled.size(), kEmployees) << context;
    // Walks only what is stored now, so a partial run passes. An employee unknown to the complete
    // run is compared with an empty string and fails.
    for (auto it = now.scheduled.begin(); it != now.scheduled.end(); ++it) {
        EXPECT_EQ(it.value().toStdString(), complete.scheduled.value(it.key()).toStdString())
            << context << ": employee " << it.key();
    }
    // Covers all twenty, scheduled or not. Employee 201 starts with 10 days taken: with 5
    // scheduled he must show 15, with none still 10. A vacation stored without its taken days, or
    // the reverse, breaks the sum. The default -1 makes an employee whose row has vanished fail as
    // well.
    for (int employee = kFirstEmployee; employee < kFirstEmployee + kEmployees; ++employee) {
        const double added = now.days.value(employee, 0.0);
        EXPECT_NEAR(now.taken.value(employee, -1), before.taken.value(employee) + added, 1e-9)
            << context << ": employee " << employee << " took " << now.taken.value(employee, -1)
            << " days with " << added << " scheduled";
    }
}

}  // namespace morvat::testing
