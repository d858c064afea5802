// The demo database: the rows the vacation module needs exist, the same seed
// gives the same database on either engine, and a failed load leaves nothing.
#include <QCryptographicHash>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "SqlBackendTest.h"
#include "appserver/MNmPvaca/Schema.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "appserver/MNmPvaca/Sql.h"
#include "appserver/MNmPvaca/Tables.h"
#include "direct/ConnectionSpec.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

using appserver::Seeder;
using appserver::SeedOptions;

namespace {

// Companies, contracts, seed and reference date, in that order. The tests below depend on the
// figures: 240 contracts over 3 companies must give company 3 exactly 80, so changing one number
// means changing the expected counts too.
const SeedOptions kSmall = {3, 240, 7, QDate(2025, 6, 30)};

// Reads one whole number. A statement that fails or gives no row marks the test as failed and
// returns -1, a value COUNT(*) cannot produce, so the caller's comparison fails as well instead of
// passing by chance. A null in the first column reads as 0.
qint64 scalar(const QSqlDatabase& db, const QString& select)
{
    QSqlQuery query(db);
    if (!query.exec(select) || !query.next()) {
        ADD_FAILURE() << select.toStdString() << ": " << query.lastError().text().toStdString();
        return -1;
    }
    return query.value(0).toLongLong();
}

// Every row of every table in key order, values written so that the same
// value reads the same from SQLite and from PostgreSQL.
QByteArray digest(const QSqlDatabase& db)
{
    // One hash runs through all tables, so the result also depends on the order of tables() and on
    // the order of the columns within each definition.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const appserver::TableDef& table : appserver::tables()) {
        QStringList columns, key;
        for (const appserver::ColumnDef& column : table.columns)
            columns << column.name.toString();
        for (QStringView name : table.primaryKey)
            key << name.toString();
        QSqlQuery query(db);
        // The rows are read once from first to last, so the driver need not keep the whole result
        // for moving back.
        query.setForwardOnly(true);
        // Without ORDER BY each engine may return the rows in an order of its own, and equal
        // databases would give different digests. EXPECT is used because ASSERT cannot return from
        // a function that has a result.
        EXPECT_TRUE(
            query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                           .arg(columns.join(u", "), table.name.toString(), key.join(u", "))));
        while (query.next()) {
            for (int i = 0; i < static_cast<int>(table.columns.size()); ++i) {
                const QVariant value = query.value(i);
                QByteArray text;
                switch (table.columns[static_cast<std::size_t>(i)].kind) {
                    case appserver::ColumnKind::FixedText:
                    case appserver::ColumnKind::Text:
                    case appserver::ColumnKind::Memo:
                        text = value.toString().toUtf8();
                        break;
                    case appserver::ColumnKind::Blob:
                        // A blob enters as its own SHA-256, so each one adds the same 32 bytes of
                        // length whatever its size.
                        text = QCryptographicHash::hash(value.toByteArray(),
                                                        QCryptographicHash::Sha256);
                        break;
                    default:
                        // The drivers may hand the same number over as an integer or as a
                        // floating-point value. Going through double gives both the same text, for
                        // example "5" for 5 and for 5.0, and 17 significant digits keep any two
                        // different doubles apart.
                        text = QByteArray::number(value.toDouble(), 'g', 17);
                }
                // Null gets a mark of its own. Its text would otherwise be empty or "0" and hash
                // like a real empty text or zero.
                hash.addData(value.isNull() ? QByteArray("<null>") : text);
                // The separator keeps neighbouring values apart: without it "1" followed by "23"
                // would hash like "12" followed by "3".
                hash.addData(QByteArray("|"));
            }
        }
    }
    return hash.result().toHex();
}

class SeederTest : public morvat::testing::SqlBackendTest {};

TEST_P(SeederTest, ASmallDatabaseHoldsEveryKindOfRowTheModuleMeets)
{
    const appserver::SeedSummary summary = Seeder(kSmall).run(db());
    const auto count = [this](const QString& select) { return scalar(db(), select); };
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")), 3);
    EXPECT_EQ(summary.companies, 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR")), 240);
    EXPECT_EQ(summary.contracts, 240);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 3")), 80);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_VACAC")), summary.periods);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_APLVA")), summary.deferrals);

    // Each query must count at least one row; the exact number is left open because it depends on
    // the seed. Dates are stored as day numbers, so FEC_CAU2 < 45658 means before 1 January 2025.
    // A balance is DIA_ACUM - DIA_TOMT: 15 accrued and 5 taken leave 10 pending, while a
    // difference such as 2.5 differs from its whole part and counts as fractional.
    const struct {
        const char* what;
        const char16_t* select;
    } present[] = {
        {"active contracts", u"SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI = 'A'"},
        {"inactive contracts", u"SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI = 'I'"},
        {"employees with two contracts",
         u"SELECT COUNT(*) FROM (SELECT COD_EMPR, COD_EMPL FROM NM_CONTR GROUP BY COD_EMPR, "
         u"COD_EMPL HAVING COUNT(*) = 2) T"},
        {"contracts of employees without names",
         u"SELECT COUNT(*) FROM NM_CONTR C WHERE NOT EXISTS (SELECT 1 FROM BI_EMPLE B WHERE "
         u"B.COD_EMPR = C.COD_EMPR AND B.COD_EMPL = C.COD_EMPL)"},
        {"first names longer than 25",
         u"SELECT COUNT(*) FROM BI_EMPLE WHERE LENGTH(NOM_EMPL) > 25"},
        {"last names longer than 25", u"SELECT COUNT(*) FROM BI_EMPLE WHERE LENGTH(APE_EMPL) > 25"},
        {"contracts in the group without calendar",
         u"SELECT COUNT(*) FROM NM_CONTR WHERE COD_GPRO = 9"},
        {"contracts without group", u"SELECT COUNT(*) FROM NM_CONTR WHERE COD_GPRO IS NULL"},
        {"pending balances", u"SELECT COUNT(*) FROM NM_VACAC WHERE DIA_ACUM - DIA_TOMT >= 1"},
        {"zero balances", u"SELECT COUNT(*) FROM NM_VACAC WHERE DIA_ACUM - DIA_TOMT = 0"},
        {"fractional balances",
         u"SELECT COUNT(*) FROM NM_VACAC WHERE DIA_ACUM - DIA_TOMT > 0 AND "
         u"DIA_ACUM - DIA_TOMT <> CAST(DIA_ACUM - DIA_TOMT AS INTEGER)"},
        {"periods accrued twice with the same dates",
         u"SELECT COUNT(*) FROM (SELECT COD_EMPR, COD_EMPL FROM NM_VACAC GROUP BY COD_EMPR, "
         u"COD_EMPL, FEC_CAU1, FEC_CAU2 HAVING COUNT(*) > 1) T"},
        {"active employees whose latest period ended before 2025",
         u"SELECT COUNT(*) FROM (SELECT V.COD_EMPR, V.COD_EMPL FROM NM_VACAC V JOIN NM_CONTR C ON "
         u"C.COD_EMPR = V.COD_EMPR AND C.COD_EMPL = V.COD_EMPL AND C.IND_ACTI = 'A' GROUP BY "
         u"V.COD_EMPR, V.COD_EMPL HAVING MAX(V.FEC_CAU2) < 45658) T"},
        {"deferrals of type A", u"SELECT COUNT(*) FROM NM_APLVA WHERE TIP_INTE = 'A'"},
        {"deferrals of type I", u"SELECT COUNT(*) FROM NM_APLVA WHERE TIP_INTE = 'I'"},
        {"deferrals with days pending",
         u"SELECT COUNT(*) FROM NM_APLVA WHERE DIA_APLA - DIA_TOMA > 0"},
        {"deferrals joined to their period",
         u"SELECT COUNT(*) FROM NM_APLVA A, NM_VACAC B WHERE A.COD_EMPR = B.COD_EMPR AND "
         u"A.COD_EMPL = B.COD_EMPL AND A.NRO_CONT = B.NRO_CONT AND A.SEC_EMPL = B.SEC_EMPL"},
    };
    for (const auto& p : present) {
        // All the queries share one assertion, so the trace is what tells which kind of row is
        // absent.
        SCOPED_TRACE(p.what);
        EXPECT_GT(count(QString::fromUtf16(p.select)), 0);
    }
    // One deferral without a type in each company.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_APLVA WHERE TIP_INTE IS NULL")), 3);
    // The three companies together hold three groups without a calendar and three NM_PARCO rows.
    // Both are exact totals, so they grow with the number of companies in kSmall.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_GPROT WHERE CAL_VACA IS NULL")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_PARCO")), 3);
}

TEST_P(SeederTest, CalendarDaysAreWorkingDaysExceptWeekendsAndHolidays)
{
    Seeder(kSmall).run(db());
    // The end date is exclusive: 16 years from 2015 to 2030 make 16 * 365 = 5840 days plus the
    // leap days of 2016, 2020, 2024 and 2028, so 5844. A calendar must hold one row for each of
    // them.
    const int days = static_cast<int>(QDate(2015, 1, 1).daysTo(QDate(2031, 1, 1)));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM GN_CALEN WHERE COD_EMPR = 2 AND "
                                          "COD_TIPC = 1")),
              days);
    // The dates cover both ends of the calendar, holidays that move with Easter, one moved to a
    // Monday, and the ordinary days next to them. Sunday 8 December 2024 settles which kind wins
    // when two apply: a holiday on a weekend is F, not D.
    const struct {
        QDate date;
        const char16_t* kind;
        const char16_t* working;
    } cases[] = {
        {QDate(2024, 3, 27), u"H", u"S"},  // Wednesday of Holy Week
        {QDate(2024, 3, 28), u"F", u"N"},  // Holy Thursday
        {QDate(2024, 3, 29), u"F", u"N"},  // Good Friday
        {QDate(2024, 3, 30), u"D", u"N"},  // Saturday
        {QDate(2024, 3, 31), u"D", u"N"},  // Easter Sunday
        {QDate(2024, 1, 8), u"F", u"N"},   // 6 January moved to Monday
        {QDate(2024, 1, 9), u"H", u"S"},
        {QDate(2024, 12, 8), u"F", u"N"},  // fixed holiday on a Sunday
        {QDate(2015, 1, 1), u"F", u"N"},
        {QDate(2030, 12, 31), u"H", u"S"},
    };
    QSqlQuery query = appserver::prepare(
        db(), QStringLiteral("SELECT TIP_DIAS, IND_LABO FROM GN_CALEN WHERE COD_EMPR = 2 AND "
                             "COD_TIPC = 1 AND FEC_CALE = :day"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        // FEC_CALE holds the rtl day number, so the QDate has to be converted before it is bound.
        // The statement is prepared once and executed again with each date.
        query.bindValue(QStringLiteral(":day"), rtl::fromQDate(c.date));
        appserver::execute(query);
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), QString::fromUtf16(c.kind));
        EXPECT_EQ(query.value(1).toString(), QString::fromUtf16(c.working));
    }
    // 366 days, 104 of them Saturdays and Sundays, 16 holidays on weekdays.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM GN_CALEN WHERE COD_EMPR = 1 AND "
                                          "TIP_DIAS = 'H' AND IND_LABO = 'S' AND FEC_CALE >= %1 "
                                          "AND FEC_CALE < %2")
                               .arg(rtl::fromQDate(QDate(2024, 1, 1)))
                               .arg(rtl::fromQDate(QDate(2025, 1, 1)))),
              246);
}

TEST_P(SeederTest, CompaniesHaveLogosThatAreImages)
{
    Seeder(kSmall).run(db());
    QSqlQuery query(db());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT BMP_REPO FROM GN_EMPRE")));
    int logos = 0;
    while (query.next()) {
        // Naming the format makes Qt decode the bytes as BMP only. Bytes that are missing or
        // cannot be decoded give a null image, which the next check reports.
        const QImage logo = QImage::fromData(query.value(0).toByteArray(), "BMP");
        EXPECT_FALSE(logo.isNull());
        EXPECT_EQ(logo.size(), QSize(120, 60));
        ++logos;
    }
    // The checks in the loop would all pass if the query returned no row, so the number of logos
    // is checked as well.
    EXPECT_EQ(logos, 3);
}

TEST_P(SeederTest, TheSameSeedGivesTheSameDatabaseOnEitherEngine)
{
    Seeder(kSmall).run(db());
    const QByteArray here = digest(db());

    QTemporaryDir dir;
    // Seeds a new SQLite file in the temporary directory and returns its digest. Each call needs a
    // file name of its own, because the seeder refuses a database that already holds companies.
    const auto sqliteDigest = [&dir](const SeedOptions& options, const QString& file) {
        QByteArray result;
        QString name;
        {
            QSqlDatabase other =
                direct::ConnectionSpec::parse(dir.filePath(file)).open(QStringLiteral("test"));
            // The name is copied out of the block because removeDatabase must run when no
            // QSqlDatabase object or query still uses the connection; `other` ends with the block.
            name = other.connectionName();
            Seeder(options).run(other);
            result = digest(other);
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    };
    // When the test runs on PostgreSQL this compares the two engines; when it runs on SQLite it
    // shows that a second load repeats the first.
    EXPECT_EQ(sqliteDigest(kSmall, QStringLiteral("same.db")), here);
    SeedOptions otherSeed = kSmall;
    otherSeed.seed = 8;
    // Guards the digest itself: if it missed the generated values, two different seeds would look
    // equal here and the check above would prove nothing.
    EXPECT_NE(sqliteDigest(otherSeed, QStringLiteral("other.db")), here);
}

TEST_P(SeederTest, RefusesADatabaseThatHoldsCompanies)
{
    Seeder(kSmall).run(db());
    try {
        Seeder(kSmall).run(db());
        // Reached only when run() raises nothing. An exception of another type is not caught here
        // and fails the test too.
        ADD_FAILURE() << "a second load was accepted";
    } catch (const rtl::EDatabaseError& error) {
        EXPECT_TRUE(error.message().contains(u"ya contiene empresas"));
    }
    // Neither doubled to 480 nor emptied: the refusal must leave the first load as it was.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM NM_CONTR")), 240);
}

TEST_P(SeederTest, AFailedLoadLeavesNoRows)
{
    // The index below needs NM_CONTR to exist, so the schema is made before the seeder runs.
    appserver::Schema().ensure(db());
    // Makes the second active contract fail, deep into the load.
    appserver::execute(db(),
                       QStringLiteral("CREATE UNIQUE INDEX ONE_ACTIVE ON NM_CONTR (IND_ACTI)"));
    EXPECT_THROW(Seeder(kSmall).run(db()), rtl::EDatabaseError);
    // Looks beyond the table whose insert failed: undoing the contracts alone would still leave
    // countries, companies or calendar days behind.
    for (const char16_t* table : {u"GN_PAISE", u"GN_EMPRE", u"GN_CALEN", u"NM_CONTR"}) {
        SCOPED_TRACE(QString::fromUtf16(table).toStdString());
        EXPECT_EQ(
            scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromUtf16(table))),
            0);
    }
}

// The TEST_P cases run only once they are instantiated for the engines. The test below is a plain
// TEST because it needs no database.
MORVAT_INSTANTIATE_BACKENDS(SeederTest);

TEST(SeederOptionsTest, RefusesOptionsOutOfRange)
{
    // Most values sit just outside a limit: 0 and 10000 companies, -1 and 5,000,001 contracts, and
    // 1 January 2031, the day after the last calendar day. The message must name the option that
    // was wrong.
    const struct {
        SeedOptions options;
        const char16_t* expected;
    } cases[] = {
        {{0, 10, 1, QDate(2025, 6, 30)}, u"número de empresas"},
        {{10000, 10, 1, QDate(2025, 6, 30)}, u"número de empresas"},
        {{1, -1, 1, QDate(2025, 6, 30)}, u"número de contratos"},
        {{1, 5'000'001, 1, QDate(2025, 6, 30)}, u"número de contratos"},
        {{1, 10, 1, QDate(2015, 6, 30)}, u"fecha de referencia"},
        {{1, 10, 1, QDate(2031, 1, 1)}, u"fecha de referencia"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.expected).toStdString());
        try {
            // The constructor itself checks the options, so a bad value is refused before there is
            // a database to write to.
            Seeder seeder(c.options);
            ADD_FAILURE() << "accepted";
        } catch (const rtl::EConvertError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf16(c.expected)));
        }
    }
    // Zero contracts and the last day of the calendar are still accepted.
    EXPECT_NO_THROW(Seeder({1, 0, 1, QDate(2030, 12, 31)}));
}

}  // namespace
