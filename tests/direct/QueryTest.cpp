// The direct query on real engines: every kind of value bound (never written
// into the text), results typed as declared, conditional sections chosen by
// the connection's driver, and failures that name the query.
#include <QByteArray>

#include <gtest/gtest.h>

#include "db/Field.h"
#include "direct/Database.h"
#include "direct/Query.h"
#include "rtl/DateTime.h"
#include "support/DirectBackend.h"
#include "support/Failure.h"

using db::FieldType;
using direct::Database;
using direct::Query;
using morvat::testing::failureOf;

namespace {

// 18:00 on a leap day, as a day count: 45351.75. The fraction 0.75 is exact in binary, so the
// tests can compare the value that comes back with plain equality.
const double kPayDay = rtl::EncodeDate(2024, 2, 29) + 0.75;

// Gives each test an empty table T and a query already tied to the test's database but without a
// statement. The tests add the rows they need.
class QueryTest : public morvat::testing::DirectBackendTest {
protected:
    void prepare() override
    {
        DirectBackendTest::prepare();
        // The suite's schema keeps dates as day counts in doubles.
        openAndRun(QStringLiteral("CREATE TABLE T (NUM INTEGER, SMA SMALLINT, "
                                  "FLO DOUBLE PRECISION, FEC DOUBLE PRECISION, "
                                  "TXT VARCHAR(100), BIN BYTEA, BOO BOOLEAN)"),
                   QStringLiteral("CREATE TABLE T (NUM INTEGER, SMA INTEGER, FLO REAL, FEC REAL, "
                                  "TXT TEXT, BIN BLOB, BOO BOOLEAN)"));
        // Error messages begin with this name, and the test of failing statements looks for it.
        m_query.setObjectName(QStringLiteral("QryPrueba"));
        m_query.setConnection(&database());
    }

    // NUM is 1 in each row added here, so rows differ by their text. The insert goes through a
    // Query of its own, which leaves the statement and parameters of m_query untouched.
    void insertRow(const QString& text)
    {
        Query insert;
        insert.setConnection(&database());
        insert.setSql({QStringLiteral("INSERT INTO T (NUM, TXT) VALUES (:PINNUM, :PSTTXT)")});
        insert.paramByName(QStringLiteral("PINNUM")).setAsInteger(1);
        insert.paramByName(QStringLiteral("PSTTXT")).setAsString(text);
        EXPECT_EQ(insert.execSQL(), 1);
    }

    // Declares a persistent field of the query, as a data module does.
    void declare(const QString& name, FieldType type)
    {
        auto* field = new db::Field(db::FieldDef{name, type}, &m_query);
        field->setDataSet(&m_query);
    }

    Query m_query;
};

// Two rows go through one INSERT, first with values at the edges of their types and then with
// nulls, and are read back through declared fields.
TEST_P(QueryTest, BindsEveryKindOfValueAndNullAndReadsThemBackByName)
{
    m_query.setSql({QStringLiteral("INSERT INTO T (NUM, SMA, FLO, FEC, TXT, BIN, BOO)"),
                    QStringLiteral("VALUES (:PINNUM, :PSMSMA, :PEXFLO, :PDTFEC,"),
                    QStringLiteral("        :PSTTXT, :PBIN, :PBOBOO)")});
    // Stops the test here if the count is wrong, since the next lines reach parameters 0 to 6 by
    // position.
    ASSERT_EQ(m_query.params().count(), 7);
    db::Params& params = m_query.params();
    // The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit an int
    // and its negation would have a wider type.
    params.at(0).setAsInteger(-2147483647 - 1);
    params.at(1).setAsSmallInt(-32768);
    // 0.1 has no exact binary form, so the equality check below passes just when the very same
    // double comes back.
    params.at(2).setAsFloat(0.1);
    params.at(3).setAsDateTime(kPayDay);
    // Mixes accents, both kinds of quotes, a backslash and an emoji, which takes two UTF-16 units
    // and four bytes in UTF-8.
    params.at(4).setAsString(QStringLiteral("Ñandú ‘x’ \"y\" \\ 😀"));
    // The explicit length of 3 is needed because the first byte is zero and would otherwise end
    // the array. The byte 0xff is never valid UTF-8, so a detour through text would show.
    params.at(5).setValue(rtl::Variant(QByteArray("\0\1\xff", 3)));
    params.at(6).setAsBoolean(true);
    EXPECT_EQ(m_query.execSQL(), 1);
    for (int i = 0; i < params.count(); ++i)
        params.at(i).clear();  // typed nulls
    // Runs the same statement again with the parameters cleared, which adds the second row, made
    // of nulls.
    EXPECT_EQ(m_query.execSQL(), 1);

    // The engines disagree on where nulls sort: PostgreSQL puts them last in ascending order and
    // SQLite first. The CASE gives the filled row 0 and the null row 1, so the order is the same
    // on both.
    m_query.setSql({QStringLiteral("SELECT NUM, SMA, FLO, FEC, TXT, BIN, BOO FROM T"),
                    QStringLiteral("ORDER BY CASE WHEN NUM IS NULL THEN 1 ELSE 0 END")});
    const struct {
        const char16_t* name;
        FieldType type;
    } fields[] = {
        {u"NUM", FieldType::Integer},  {u"SMA", FieldType::SmallInt}, {u"FLO", FieldType::Float},
        {u"FEC", FieldType::DateTime}, {u"TXT", FieldType::String},   {u"BIN", FieldType::Blob},
        {u"BOO", FieldType::Boolean},
    };
    // Declared before open(), so that the result takes these types. FEC is a plain double in the
    // table and becomes a DateTime through its declaration.
    for (const auto& field : fields)
        declare(QString::fromUtf16(field.name), field.type);
    m_query.open();
    ASSERT_EQ(m_query.recordCount(), 2);
    m_query.first();
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("NUM"))->asInteger(), -2147483647 - 1);
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("SMA"))->asInteger(), -32768);
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("FLO"))->asFloat(), 0.1);
    const db::Field* fec = m_query.fieldByName(QStringLiteral("FEC"));
    EXPECT_EQ(fec->dataType(), FieldType::DateTime);
    // The kind of the value is checked besides its number, because a bare double of 45351.75 would
    // hold the same number without being a date.
    EXPECT_EQ(fec->value().type(), rtl::VarType::Date);
    EXPECT_EQ(fec->asDateTime(), kPayDay);
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("TXT"))->value().toString(),
              QStringLiteral("Ñandú ‘x’ \"y\" \\ 😀"));
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("BIN"))->asBytes(), QByteArray("\0\1\xff", 3));
    EXPECT_TRUE(m_query.fieldByName(QStringLiteral("BOO"))->asBoolean());
    m_query.next();
    for (const db::Field* field : m_query.fields()) {
        SCOPED_TRACE(field->fieldName().toStdString());
        EXPECT_TRUE(field->isNull());
    }
}

// The texts would change the statement if they were pasted into it. Bound as parameters, they are
// stored and found again character for character.
TEST_P(QueryTest, AValueWithQuotesAndSqlTextStaysData)
{
    // The third text imitates the query's own syntax: the name of the parameter it is bound to,
    // driver placeholders, a conditional section and a comment. None of it may be expanded inside
    // a value.
    const QString hostile[] = {
        QStringLiteral("x'); DROP TABLE T; --"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral(":PSTTXT ? $1 {IF PG}{FI} /* */"),
    };
    // The whole set is stored before the first search, so each search has to pick its row out of
    // three.
    for (const QString& text : hostile)
        insertRow(text);
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        m_query.setSql({QStringLiteral("SELECT TXT FROM T WHERE TXT = :PSTTXT")});
        m_query.paramByName(QStringLiteral("PSTTXT")).setAsString(text);
        m_query.open();
        // One row means that T still exists and that the OR text did not turn the condition into
        // one that matches all three.
        ASSERT_EQ(m_query.recordCount(), 1);
        EXPECT_EQ(m_query.fieldByName(QStringLiteral("TXT"))->asString(), text);
        m_query.close();
    }
}

TEST_P(QueryTest, ARepeatedParameterTakesOneValueEverywhere)
{
    insertRow(QStringLiteral("a"));
    // Names match whatever their letter case, so :P and :p are one parameter, while ':P' inside
    // quotes is ordinary text. With the value 1 the row passes each condition: 1 = 1, 1 + 1 = 2
    // and 'a' <> ':P', hence a count of 1.
    m_query.setSql({QStringLiteral("SELECT COUNT(*) AS N FROM T"),
                    QStringLiteral("WHERE NUM = :P AND NUM + :p = 2 AND TXT <> ':P'")});
    ASSERT_EQ(m_query.params().count(), 1);
    m_query.params().at(0).setAsInteger(1);
    m_query.open();
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("N"))->asInteger(), 1);
}

TEST_P(QueryTest, RunsTheSectionOfItsDriverAndOffersOnlyItsParameters)
{
    // SQLite receives SELECT :PA AS N, and PostgreSQL receives SELECT CAST(:PB AS INTEGER) AS N,
    // where the cast states the type of a parameter that has no column to take it from.
    m_query.setSql({QStringLiteral("SELECT {IF SQLITE}:PA{ELSE}CAST(:PB AS INTEGER){FI} AS N")});
    // The parameters come from the chosen section, so the caller is not asked for a value the
    // statement does not use.
    ASSERT_EQ(m_query.params().count(), 1);
    const QString expected = isPostgreSql() ? QStringLiteral("PB") : QStringLiteral("PA");
    EXPECT_EQ(m_query.params().at(0).name(), expected);
    m_query.params().at(0).setAsInteger(7);
    m_query.open();
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("N"))->asInteger(), 7);
}

// Goes through four failures in turn: a missing table under open() and under execSQL(), a
// statement without rows, and a section left unclosed.
TEST_P(QueryTest, AFailingStatementNamesTheQueryAndLeavesItClosed)
{
    m_query.setSql({QStringLiteral("SELECT X FROM NO_EXISTE WHERE X = :P")});
    m_query.params().at(0).setAsInteger(1);
    QString message = failureOf<rtl::EDatabaseError>([&] { m_query.open(); });
    EXPECT_TRUE(message.startsWith(u"QryPrueba: error al ejecutar la sentencia"))
        << message.toStdString();
    EXPECT_TRUE(message.contains(u"SELECT X FROM NO_EXISTE WHERE X = :P"));
    // One line of context with the driver's words, then the statement.
    const QStringList lines = message.split(u'\n');
    // Whatever line breaks the driver's message has must be folded into the first line. The
    // assertion also protects the two accesses by index that follow.
    ASSERT_EQ(lines.size(), 2) << message.toStdString();
    // PostgreSQL folds unquoted names to lower case and SQLite repeats them as written, so the
    // letter case is ignored.
    EXPECT_TRUE(lines[0].contains(u"no_existe", Qt::CaseInsensitive)) << message.toStdString();
    EXPECT_FALSE(lines[0].contains(u'\t'));
    EXPECT_TRUE(lines[1].startsWith(u"Sentencia: ")) << message.toStdString();
    EXPECT_FALSE(m_query.active());

    message = failureOf<rtl::EDatabaseError>([&] { m_query.execSQL(); });
    EXPECT_TRUE(message.startsWith(u"QryPrueba")) << message.toStdString();

    // A statement that gives no rows belongs to execSQL(). Through open() it is reported as an
    // error instead of becoming an empty result.
    m_query.setSql({QStringLiteral("DELETE FROM T")});
    EXPECT_TRUE(
        failureOf<rtl::EDatabaseError>([&] { m_query.open(); }).contains(u"no devuelve filas"));
    EXPECT_FALSE(m_query.active());

    // The unclosed section is reported on SQLite too, where the PG part would not be chosen.
    // setSql() accepts the text, and the error appears when the query is opened.
    m_query.setSql({QStringLiteral("SELECT 1 {IF PG} FROM T")});
    EXPECT_TRUE(
        failureOf<rtl::EDatabaseError>([&] { m_query.open(); }).contains(u"{IF PG} sin {FI}"));
}

TEST_P(QueryTest, OpensAClosedConnectionAndFollowsStatementChanges)
{
    insertRow(QStringLiteral("a"));
    // The insert above opened the connection. Closing it makes the later open() of the query
    // responsible for connecting again.
    database().close();
    m_query.setSql({QStringLiteral("SELECT NUM FROM T WHERE NUM = :PINNUM")});
    m_query.paramByName(QStringLiteral("PINNUM")).setAsInteger(1);
    m_query.open();
    EXPECT_TRUE(database().connected());
    EXPECT_EQ(m_query.recordCount(), 1);

    // New lines close the result; a parameter that stays keeps its value.
    m_query.addSql(QStringLiteral("AND TXT = :PSTTXT"));
    EXPECT_FALSE(m_query.active());
    EXPECT_EQ(m_query.paramByName(QStringLiteral("PINNUM")).asInteger(), 1);
    // A parameter that arrives with the new line starts as null, while PINNUM keeps its 1.
    EXPECT_TRUE(m_query.paramByName(QStringLiteral("PSTTXT")).isNull());
    // The stored text is "a", so searching for "b" must find nothing. A result left over from the
    // first run would still hold one row.
    m_query.paramByName(QStringLiteral("PSTTXT")).setAsString(QStringLiteral("b"));
    m_query.open();
    EXPECT_TRUE(m_query.isEmpty());
}

// Covers the three sources of a column's type in one result, along with the names given to
// repeated columns.
TEST_P(QueryTest, ResultColumnsAreTypedFromTheDriverTheMapRulesOrTheDeclaration)
{
    insertRow(QStringLiteral("a"));
    database().close();
    // Turns columns the driver reports as Float into Currency, which is what FLO shows in the
    // table of expected types.
    database().setMapRules({{FieldType::Float, FieldType::Currency}});
    m_query.setSql({QStringLiteral("SELECT NUM, FLO, TXT, NUM AS num, COUNT(*) OVER () AS N,"),
                    QStringLiteral("(SELECT MAX(FEC) FROM T WHERE NUM = 0) AS MAXIMO,"),
                    QStringLiteral("FEC FROM T")});
    // FEC is a double as well, so the rule above would make it Currency. The declaration takes
    // precedence and makes it a Date.
    m_query.setColumnDefs({db::FieldDef{QStringLiteral("FEC"), FieldType::Date}});
    m_query.open();
    const QStringList names = m_query.fieldNames();
    ASSERT_EQ(names.size(), 7);
    // An undeclared name arrives in the engine's own letter case, hence toUpper(). FEC is
    // declared, so its spelling is compared exactly.
    EXPECT_EQ(names[0].toUpper(), u"NUM");
    // "num" repeats NUM once letter case is ignored, so it receives the suffix _1.
    EXPECT_EQ(names[3].toUpper(), u"NUM_1");
    EXPECT_EQ(names[6], u"FEC");
    // Column 3 is checked by its name and column 5 by its null: no row has NUM = 0, so MAX gives
    // no value from which SQLite could derive a type.
    const struct {
        int column;
        FieldType type;
    } expected[] = {
        {0, FieldType::Integer},
        {1, FieldType::Currency},
        {2, FieldType::String},
        // SQLite's driver reports an integer expression as 32-bit.
        {4, isPostgreSql() ? FieldType::LargeInt : FieldType::Integer},
        {6, FieldType::Date},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.column);
        EXPECT_EQ(m_query.field(e.column)->dataType(), e.type);
    }
    EXPECT_TRUE(m_query.field(5)->isNull());
}

// Three rows are added in memory, the second without its text. The first batch writes two, and the
// row that fails is corrected and written by the next.
TEST_P(QueryTest, CachedRowsAreWrittenInABatchAndAFailedRowStaysForTheNext)
{
    // The engine numbers ID by itself, and NOT NULL on TXT is what makes the second row fail.
    database().execSQL(
        isPostgreSql()
            ? QStringLiteral("CREATE TABLE LOG (ID INTEGER GENERATED BY DEFAULT AS IDENTITY "
                             "PRIMARY KEY, TXT VARCHAR(20) NOT NULL, FEC DOUBLE PRECISION)")
            : QStringLiteral("CREATE TABLE LOG (ID INTEGER PRIMARY KEY, TXT TEXT NOT NULL, "
                             "FEC REAL)"));
    // The condition is never true, so the query opens without rows but still provides the columns
    // and the table that the inserts need.
    m_query.setSql({QStringLiteral("SELECT ID, TXT, FEC"), QStringLiteral("FROM LOG"),
                    QStringLiteral("WHERE 1 = 0")});
    m_query.setColumnDefs({db::FieldDef{QStringLiteral("FEC"), FieldType::DateTime}});
    m_query.setCachedUpdates(true);
    m_query.open();
    // The table is worked out from the FROM of the statement, which sits on a line of its own.
    EXPECT_EQ(m_query.updateTable(), u"LOG");
    // A read-only field stays out of the INSERT, as the column list checked below shows: (TXT,
    // FEC), without ID.
    m_query.fieldByName(QStringLiteral("ID"))->setReadOnly(true);  // the server numbers rows
    // The null QString marks the row whose text is left unset. isNull() tells it from a text that
    // is merely empty.
    for (const QString& text : {QStringLiteral("uno"), QString(), QStringLiteral("tres")}) {
        m_query.append();
        if (!text.isNull())
            m_query.fieldByName(QStringLiteral("TXT"))->setAsString(text);
        m_query.fieldByName(QStringLiteral("FEC"))->setAsDateTime(kPayDay);
        m_query.post();
    }
    EXPECT_EQ(m_query.pendingCount(), 3);

    // The result is the number of rows that failed: "uno" and "tres" are written and leave the
    // pending list, and the row without text remains.
    EXPECT_EQ(m_query.applyUpdates(), 1);
    ASSERT_EQ(m_query.applyErrors().size(), 1);
    EXPECT_TRUE(
        m_query.applyErrors()[0].contains(u"INSERT INTO LOG (TXT, FEC)", Qt::CaseInsensitive))
        << m_query.applyErrors()[0].toStdString();
    ASSERT_EQ(m_query.pendingCount(), 1);
    // The cursor stands on the failed row, which the edit() below depends on.
    EXPECT_TRUE(m_query.fieldByName(QStringLiteral("TXT"))->isNull());

    m_query.edit();
    m_query.fieldByName(QStringLiteral("TXT"))->setAsString(QStringLiteral("dos"));
    // Sends just the corrected row. The three texts at the end show that those already written
    // were not inserted a second time.
    EXPECT_EQ(m_query.applyUpdates(), 0);
    EXPECT_EQ(m_query.pendingCount(), 0);

    // A second query reads what the table really holds, independently of the rows cached in
    // m_query.
    Query stored;
    stored.setConnection(&database());
    stored.setSql({QStringLiteral("SELECT ID, TXT, FEC FROM LOG ORDER BY ID")});
    stored.setColumnDefs(m_query.columnDefs());
    stored.open();
    QStringList texts;
    for (stored.first(); !stored.eof(); stored.next()) {
        texts << stored.fieldByName(QStringLiteral("TXT"))->asString();
        EXPECT_EQ(stored.fieldByName(QStringLiteral("FEC"))->asDateTime(), kPayDay);
        EXPECT_FALSE(stored.fieldByName(QStringLiteral("ID"))->isNull());
    }
    // Ordered by ID, the corrected row comes last because it was inserted in the second batch.
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("uno"), QStringLiteral("tres"), QStringLiteral("dos")}));
}

MORVAT_INSTANTIATE_BACKENDS(QueryTest);

// SQL Server and Oracle are not at hand: the statements a query would send
// them are checked as text. These are the error log's append and insert.
TEST(QueryTextTest, BuildsTheStatementOfEachDriverAsText)
{
    const QStringList update = {
        QStringLiteral(" UPDATE GN_DLOGE SET "),
        QStringLiteral("{IF MSSQL} TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + "
                       "CHAR(10) + :PST_TXT_ERRO {ELSE} TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) "
                       "|| :PST_TXT_ERRO {FI}"),
        QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR "),
    };
    // RMT_ERRO appears in a section of the column list and again in one of the value list. Both
    // depend on the same driver, so columns and values stay equal in number.
    const QStringList insert = {
        QStringLiteral(" INSERT INTO GN_DLOGE (RMT_THRD, TXT_ERRO  "),
        QStringLiteral("{IF ORA}, RMT_ERRO {FI}"),
        QStringLiteral(") "),
        QStringLiteral(" VALUES (:PIN_RMT_THRD, :PST_TXT_ERRO  "),
        QStringLiteral("{IF ORA}, :PIN_RMT_ERRO {FI}"),
        QStringLiteral(") "),
    };
    // Lines are joined with a line break, and a section that is not chosen leaves its line empty,
    // hence the double break in the MSSQL insert. Blanks inside a chosen section are kept.
    const struct {
        const char16_t* driver;
        const char16_t* update;
        const char16_t* insert;
        int insertParams;
    } cases[] = {
        {u"MSSQL",
         u" UPDATE GN_DLOGE SET \n TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + "
         u"CHAR(10) + :PST_TXT_ERRO \n WHERE COD_EMPR = :PSM_COD_EMPR ",
         u" INSERT INTO GN_DLOGE (RMT_THRD, TXT_ERRO  \n\n) \n VALUES (:PIN_RMT_THRD, "
         u":PST_TXT_ERRO  \n\n) ",
         2},
        {u"ORA",
         u" UPDATE GN_DLOGE SET \n TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO \n"
         u" WHERE COD_EMPR = :PSM_COD_EMPR ",
         u" INSERT INTO GN_DLOGE (RMT_THRD, TXT_ERRO  \n, RMT_ERRO \n) \n VALUES "
         u"(:PIN_RMT_THRD, :PST_TXT_ERRO  \n, :PIN_RMT_ERRO \n) ",
         3},
    };
    for (const auto& c : cases) {
        const QString driver = QString::fromUtf16(c.driver);
        SCOPED_TRACE(driver.toStdString());
        // The connection is never opened: its driver parameter is enough to choose the sections.
        Database db;
        db.setParam(direct::kDriverIdParam, driver);
        Query query;
        query.setConnection(&db);
        query.setSql(update);
        EXPECT_EQ(query.resolvedSql(), QString::fromUtf16(c.update));
        // PST_TXT_ERRO stands in both branches but counts once, as just one branch is taken.
        // PSM_COD_EMPR is the other.
        EXPECT_EQ(query.params().count(), 2);
        // The insert is built line by line with addSql(), so this path must give the same kind of
        // text as setSql() did for the update.
        query.clearSql();
        for (const QString& line : insert)
            query.addSql(line);
        EXPECT_EQ(query.resolvedSql(), QString::fromUtf16(c.insert));
        EXPECT_EQ(query.params().count(), c.insertParams);
        EXPECT_EQ(query.params().findParam(QStringLiteral("PIN_RMT_ERRO")) != nullptr,
                  c.insertParams == 3);
    }
}

// Both ways of running a query check for the connection first and report its absence under the
// query's name.
TEST(QueryTextTest, AQueryWithoutConnectionSaysSo)
{
    Query query;
    query.setObjectName(QStringLiteral("QryTemporal"));
    query.setSql({QStringLiteral("SELECT 1")});
    EXPECT_EQ(failureOf<rtl::EDatabaseError>([&] { query.open(); }),
              u"QryTemporal: la consulta no tiene conexión");
    EXPECT_EQ(failureOf<rtl::EDatabaseError>([&] { query.execSQL(); }),
              u"QryTemporal: la consulta no tiene conexión");
}

}  // namespace
