/*
 * Fills an empty database with the rows the vacation form is tested against and hands back a
 * harness ready to open that form. The helpers in the unnamed namespace each insert into one table
 * with bound values, and WriteScenario calls them in one transaction once the schema exists.
 * ScenarioHarness writes through the harness's own connection and then pins the clock, so the
 * fixed dates in the rows keep the same distance from the current date on every run.
 */
#include "Scenario.h"

#include <QVariant>

#include "FormHarness.h"
#include "appserver/MNmPvaca/Schema.h"
#include "rtl/DateTime.h"

namespace morvat::testing {

namespace {

double day(int year, int month, int dayOfMonth)
{
    return rtl::EncodeDate(year, month, dayOfMonth);
}

// Closes the VALUES list that an insert leaves open, so the text before it must end after a value,
// with no comma or parenthesis. ACT_USUA, ACT_HORA and ACT_ESTA therefore have to stay the last
// three columns, in that order.
const QString kAudit = QStringLiteral(", 'SEED', 45000, 'A')");

// NIT_EMPR is derived from the code, which keeps it different for each company: code 7 gives
// 900000007.
void company(const QSqlDatabase& db, int code, const QString& initials)
{
    Exec(db,
         QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR, ACT_USUA, "
                        "ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?") +
             kAudit,
         {code, initials, QStringLiteral("Empresa ") + initials, 900000000.0 + code});
}

// The calendar is a QVariant so that a group can go without one: QVariant() is stored as NULL in
// CAL_VACA.
void group(const QSqlDatabase& db, int companyCode, int code, const QVariant& calendar)
{
    Exec(db,
         QStringLiteral("INSERT INTO NM_GPROT (COD_EMPR, COD_GPRO, NOM_GPRO, CAL_VACA, ACT_USUA, "
                        "ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?") +
             kAudit,
         {companyCode, code, QStringLiteral("Grupo %1").arg(code), calendar});
}

// Writes one row for each day from 2015-01-01 to 2020-12-31, both included, which makes 2192 rows
// per calendar. Holidays are not considered: 2018-01-01, a Monday, is a working day in both
// calendars.
void calendar(const QSqlDatabase& db, int companyCode, int code, bool weekdaysOnly)
{
    // Dates are day counts held in a double, so adding 1 gives the next day. Whole numbers of this
    // size are exact, and the comparison with the last day can be relied on.
    for (double d = day(2015, 1, 1); d <= day(2020, 12, 31); ++d) {
        const int weekday = rtl::DayOfWeek(d);  // 1 Sunday .. 7 Saturday
        const bool working = !weekdaysOnly || (weekday != 1 && weekday != 7);
        Exec(db,
             QStringLiteral("INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, "
                            "IND_LABO, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?, ?") +
                 kAudit,
             {companyCode, code, d, working ? QStringLiteral("H") : QStringLiteral("D"),
              working ? QStringLiteral("S") : QStringLiteral("N")});
    }
}

void employee(const QSqlDatabase& db, int companyCode, double code, const QString& names,
              const QString& surnames)
{
    Exec(db,
         QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_USUA, "
                        "ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?") +
             kAudit,
         {companyCode, code, names, surnames});
}

// Only the company, employee, number, active flag and group vary, so no other column can tell two
// contracts apart. The start date 2014-02-01 lies before every period of the scenario. The values
// follow the order of the placeholders, not of the parameters: the date comes before the group.
void contract(const QSqlDatabase& db, int companyCode, double employeeCode, const QString& number,
              int groupCode, const QString& active = QStringLiteral("A"))
{
    Exec(
        db,
        QStringLiteral(
            "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, SUE_BASI, TIP_CONT, "
            "TIP_SALA, FEC_INGR, COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO, "
            "COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, "
            "COD_NIV7, RMT_NIVE, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?, 1500000, 'I', "
            "'F', ?, 11, 'AUX01', 1, ?, 5, NULL, 2, 'AB', 1, 12, 123, NULL, NULL, NULL, NULL, 77") +
            kAudit,
        {companyCode, employeeCode, number, active, day(2014, 2, 1), groupCode});
}

void period(const QSqlDatabase& db, int companyCode, double employeeCode,
            const QString& contractNumber, int sequence, int enjoyed, double from, double to,
            double accrued, double taken)
{
    Exec(db,
         QStringLiteral("INSERT INTO NM_VACAC (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, "
                        "FEC_CAU1, FEC_CAU2, DIA_ACUM, DIA_TOMT, DIA_TOMD, ACT_USUA, ACT_HORA, "
                        "ACT_ESTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0") +
             kAudit,
         {companyCode, employeeCode, contractNumber, sequence, enjoyed, from, to, accrued, taken});
}

// Belongs to the scenario company without being told so, unlike the other helpers. The period
// sequence must be the SEC_EMPL of a period of the same contract; the next argument numbers the
// deferrals within it.
void deferral(const QSqlDatabase& db, double employeeCode, const QString& contractNumber,
              int periodSequence, int sequence, double deferred, double taken,
              const QVariant& interruption, const QVariant& kindOfDays)
{
    Exec(db,
         QStringLiteral("INSERT INTO NM_APLVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, SEC_APLA, "
                        "DIA_APLA, DIA_TOMA, TIP_INTE, TIP_DIAS, ACT_USUA, ACT_HORA, ACT_ESTA) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?") +
             kAudit,
         {kScenarioCompany, employeeCode, contractNumber, periodSequence, sequence, deferred, taken,
          interruption, kindOfDays});
}

}  // namespace

void WriteScenario(const QSqlDatabase& db)
{
    // The tables have to exist before the first insert, and this runs ahead of the transaction.
    appserver::Schema().ensure(db);
    // A QSqlDatabase copy refers to the same connection, so this one begins and commits the work
    // that the helpers do through `db`. The copy is needed because transaction() and commit() are
    // not const.
    QSqlDatabase writer = db;
    writer.transaction();
    Exec(db, QStringLiteral("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG, ACT_USUA, ACT_HORA, "
                            "ACT_ESTA) VALUES ('MNmPvaca', 'Programación de Vacaciones'") +
                 kAudit);
    company(db, kScenarioCompany, QStringLiteral("ESCENARIO"));
    company(db, 8, QStringLiteral("OTRA"));
    group(db, kScenarioCompany, 1, 70);
    group(db, kScenarioCompany, 2, QVariant());
    group(db, 8, 1, 70);
    calendar(db, kScenarioCompany, 70, true);
    calendar(db, kScenarioCompany, 71, false);
    Exec(db, QStringLiteral("INSERT INTO NM_PARCO (COD_EMPR, COD_VACT, ACT_USUA, ACT_HORA, "
                            "ACT_ESTA) VALUES (7, 3") +
                 kAudit);

    // The given names alone take 28 characters and the 25th is a space, so a cut of this column at
    // 25 ends in a blank.
    employee(db, kScenarioCompany, 101, QStringLiteral("ANA MARÍA DE LOS ÁNGELES DEL"),
             QStringLiteral("PEREIRA"));
    employee(db, kScenarioCompany, 102, QStringLiteral("BRUNO"), QStringLiteral("CASAS"));
    employee(db, kScenarioCompany, 104, QStringLiteral("DIANA"), QStringLiteral("ESTRADA"));
    employee(db, kScenarioCompany, 105, QStringLiteral("FABIO"), QStringLiteral("GIL"));
    employee(db, 8, 101, QStringLiteral("OTRO"), QStringLiteral("EMPLEADO"));

    contract(db, kScenarioCompany, 101, QStringLiteral("C-101"), 1);
    contract(db, kScenarioCompany, 102, QStringLiteral("C-102A"), 1);
    contract(db, kScenarioCompany, 102, QStringLiteral("C-102B"), 1);
    contract(db, kScenarioCompany, 103, QStringLiteral("C-103"), 2);
    contract(db, kScenarioCompany, 104, QStringLiteral("C-104"), 1);
    contract(db, kScenarioCompany, 105, QStringLiteral("C-105"), 1);
    // Apart from the "I" flag, 106 has neither a BI_EMPLE row nor a period.
    contract(db, kScenarioCompany, 106, QStringLiteral("C-106"), 1, QStringLiteral("I"));
    contract(db, 8, 101, QStringLiteral("C-101"), 1);

    const QString c101 = QStringLiteral("C-101");
    // Halves depend on the rounding rule: 0.5 becomes 1 when halves go up and 0 when they go to
    // the even number, while 1.5 becomes 2 either way.
    period(db, kScenarioCompany, 101, c101, 1, 1, day(2015, 1, 1), day(2015, 12, 31), 15, 14.5);
    period(db, kScenarioCompany, 101, c101, 2, 2, day(2016, 1, 1), day(2016, 12, 31), 15, 14.4);
    period(db, kScenarioCompany, 101, c101, 3, 3, day(2017, 1, 1), day(2017, 12, 31), 15, 13.5);
    deferral(db, 101, c101, 2, 1, 4, 4, QStringLiteral("A"), QStringLiteral("H"));
    deferral(db, 101, c101, 2, 2, 6, 1, QStringLiteral("I"), QStringLiteral("H"));
    const QString c102 = QStringLiteral("C-102A");
    // These two rows differ in SEC_EMPL and in the days taken only, so a lookup by dates or by
    // PER_DISF finds both.
    period(db, kScenarioCompany, 102, c102, 3, 2, day(2018, 1, 1), day(2018, 12, 31), 15, 5);
    period(db, kScenarioCompany, 102, c102, 4, 2, day(2018, 1, 1), day(2018, 12, 31), 15, 10);
    period(db, kScenarioCompany, 103, QStringLiteral("C-103"), 1, 1, day(2018, 3, 1),
           day(2019, 2, 28), 15, 0);
    period(db, kScenarioCompany, 104, QStringLiteral("C-104"), 1, 1, day(2017, 5, 1),
           day(2018, 4, 30), 15, 0);
    deferral(db, 104, QStringLiteral("C-104"), 1, 1, 3, 0, QVariant(), QStringLiteral("H"));
    period(db, 8, 101, c101, 1, 1, day(2016, 1, 1), day(2016, 12, 31), 15, 0);
    writer.commit();
}

std::unique_ptr<FormHarness> ScenarioHarness(const TestDatabase& database)
{
    auto harness = std::make_unique<FormHarness>(database, QString::number(kScenarioCompany));
    WriteScenario(harness->sql());
    // The time is a fraction of a day, 10.0 / 24 for ten o'clock. On this date every period of the
    // scenario has ended, the last one on 2019-02-28.
    harness->pinClock(rtl::EncodeDate(2019, 3, 15) + 10.0 / 24);
    return harness;
}

}  // namespace morvat::testing
