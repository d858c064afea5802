// Statement text for a driver: conditional sections resolved by driver name,
// parameters turned into the driver's placeholders outside quotes and
// comments.
#include <gtest/gtest.h>

#include "direct/StatementText.h"
#include "rtl/Exception.h"

namespace {

TEST(StatementTextTest, ResolvesConditionalSectionsForTheDriverName)
{
    const struct {
        const char16_t* driver;
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"MSSQL", u"A{IF MSSQL} B{FI} C", u"A B C"},
        {u"ORA", u"A{IF MSSQL} B{FI} C", u"A C"},
        {u"ORA", u"X = {IF MSSQL}+{ELSE}||{FI} Y", u"X = || Y"},
        {u"MSSQL", u"X = {IF MSSQL}+{ELSE}||{FI} Y", u"X = + Y"},
        {u"PG", u"X = {IF MSSQL}+{ELSE}||{FI} Y", u"X = || Y"},
        {u"", u"{IF SQLITE}1{ELSE}2{FI}", u"2"},
        // The driver name counts exactly as written; the keywords do not.
        {u"mssql", u"{IF MSSQL}1{ELSE}2{FI}", u"2"},
        {u"ORA", u"{if ORA}1{Else}2{fi}", u"1"},
        {u"ORA", u"{ IF  ORA }1{ FI }", u"1"},
        {u"MSSQL", u"{IF MSSQL}1{IF ORA}2{ELSE}3{FI}4{FI}5", u"1345"},
        {u"ORA", u"{IF MSSQL}1{IF ORA}2{ELSE}3{FI}4{FI}5", u"5"},
        {u"ORA", u"{IF MSSQL}1\n{ELSE}\n2{FI}\n3", u"\n2\n3"},
        // Directives in text, comments and other braces are left as written.
        {u"ORA", u"X = '{IF MSSQL}' AND Y = \"{FI}\"", u"X = '{IF MSSQL}' AND Y = \"{FI}\""},
        {u"ORA", u"-- {IF MSSQL}\nX /* {FI} */", u"-- {IF MSSQL}\nX /* {FI} */"},
        {u"MSSQL", u"{fn NOW()}, {d '2024-01-31'}, {IFNULL}, {ts",
         u"{fn NOW()}, {d '2024-01-31'}, {IFNULL}, {ts"},
        {u"ORA", u"{IF MSSQL}'{ELSE}'{ELSE}{FI}", u""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString driver = QString::fromUtf16(c.driver);
        SCOPED_TRACE((driver + QStringLiteral(" | ") + text).toStdString());
        EXPECT_EQ(direct::resolveSections(text, driver), QString::fromUtf16(c.expected));
    }
}

TEST(StatementTextTest, MalformedSectionsAreReportedWithTheirLine)
{
    const struct {
        const char16_t* text;
        const char16_t* fragment;
    } cases[] = {
        {u"A {ELSE} B", u"línea 1 de la sentencia: {ELSE} sin {IF}"},
        {u"A\nB\n{FI}", u"línea 3 de la sentencia: {FI} sin {IF}"},
        {u"{IF ORA}1{ELSE}2{ELSE}3{FI}", u"segundo {ELSE} en {IF ORA}"},
        {u"{IF}1{FI}", u"{IF} sin nombre de controlador"},
        {u"X\n{IF MSSQL} Y\n{IF ORA}{FI}", u"línea 2 de la sentencia: {IF MSSQL} sin {FI}"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        try {
            direct::resolveSections(text, QStringLiteral("MSSQL"));
            ADD_FAILURE() << "no error";
        } catch (const rtl::EDatabaseError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf16(c.fragment)))
                << error.message().toStdString();
        }
    }
}

TEST(StatementTextTest, ReplacesParametersByPlaceholdersOutsideQuotesAndComments)
{
    const QString text = QStringLiteral(
        "SELECT /*+ INDEX(T) */ :A, :b, :a FROM T WHERE X = ':NO' AND \"C:D\" = Y::int -- :C ?\n"
        " AND Z = :D_1 /* :E ? */ AND W = 'it''s :F'");
    const struct {
        const char16_t* driver;
        const char16_t* text;
        QStringList names;
    } cases[] = {
        {u"SQLITE",
         u"SELECT /*+ INDEX(T) */ ?, ?, ? FROM T WHERE X = ':NO' AND \"C:D\" = Y::int \n"
         u" AND Z = ?   AND W = 'it''s :F'",
         {QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("D_1")}},
        {u"PG",
         u"SELECT /*+ INDEX(T) */ $1, $2, $1 FROM T WHERE X = ':NO' AND \"C:D\" = Y::int \n"
         u" AND Z = $3   AND W = 'it''s :F'",
         {QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("D_1")}},
    };
    for (const auto& c : cases) {
        const QString driver = QString::fromUtf16(c.driver);
        SCOPED_TRACE(driver.toStdString());
        const direct::PlaceholderText result =
            direct::withPlaceholders(text, direct::driverInfo(driver));
        EXPECT_EQ(result.text, QString::fromUtf16(c.text));
        EXPECT_EQ(result.names, c.names);
    }
}

TEST(StatementTextTest, ReadsQuotesAndCommentsAsTheDriversEngine)
{
    const QString text =
        QStringLiteral("SELECT $q$ :A {IF PG} $q$, [:B], :C /* /* */ :D */ {IF PG}1{FI}");
    const QString resolved = direct::resolveSections(text, QStringLiteral("PG"));
    EXPECT_EQ(resolved, QStringLiteral("SELECT $q$ :A {IF PG} $q$, [:B], :C /* /* */ :D */ 1"));
    const direct::PlaceholderText pg =
        direct::withPlaceholders(resolved, direct::driverInfo(QStringLiteral("PG")));
    EXPECT_EQ(pg.text, QStringLiteral("SELECT $q$ :A {IF PG} $q$, [$1], $2   1"));
    EXPECT_EQ(pg.names, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    const direct::PlaceholderText sqlite =
        direct::withPlaceholders(QStringLiteral("SELECT [:B], /* /* */ :D */"),
                                 direct::driverInfo(QStringLiteral("SQLITE")));
    EXPECT_EQ(sqlite.text, QStringLiteral("SELECT [:B],   ? */"));
    EXPECT_EQ(sqlite.names, QStringList{QStringLiteral("D")});
}

TEST(StatementTextTest, OnlyPlainIdentifiersMayBeBuiltIntoAStatement)
{
    for (const char16_t* name : {u"GN_DLOGF", u"rmt_flag", u"_X1", u"morvat.GN_CORMT"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        EXPECT_EQ(direct::checkedIdentifier(QString::fromUtf16(name)), QString::fromUtf16(name));
    }
    const char16_t* refused[] = {
        u"",        u"1TABLA", u"GN_DLOGF WHERE 1=1", u"T; DROP TABLE T", u"\"T\"", u"a.b.c",
        u"CAMPO--", u"Año",
    };
    for (const char16_t* name : refused) {
        const QString text = QString::fromUtf16(name);
        SCOPED_TRACE(text.toStdString());
        try {
            direct::checkedIdentifier(text);
            ADD_FAILURE() << "accepted";
        } catch (const rtl::EDatabaseError& error) {
            EXPECT_TRUE(error.message().contains(text));
        }
    }
    EXPECT_NO_THROW(direct::checkedIdentifier(QString(128, u'A')));
    EXPECT_THROW(direct::checkedIdentifier(QString(129, u'A')), rtl::EDatabaseError);
}

}  // namespace
