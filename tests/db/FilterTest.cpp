/*
 * Checks the filter expressions of a ClientDataSet from text to visible rows. The fixture fills a
 * four-row table, and the tests set a filter, switch filtering on and compare the IDs that stay
 * visible. A filter's text is parsed when it is set, while its field names are checked when
 * filtering starts, or at once if it is already on. The tests also cover refused filters, the
 * nesting limit and edits made while rows are hidden. The last test drives db::Filter without a
 * data set.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DbTestSupport.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "db/Filter.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace {

using db::FieldType;
using dbtest::column;
using dbtest::expectThrowContaining;

class FilterTest : public dbtest::DbTest {
protected:
    FilterTest()
        : m_table(dbtest::createTable(nullptr, QStringLiteral("TblFiltro"),
                                      {{QStringLiteral("ID"), FieldType::Integer},
                                       {QStringLiteral("EST"), FieldType::String, 1},
                                       {QStringLiteral("DIA"), FieldType::Float},
                                       {QStringLiteral("FEC"), FieldType::DateTime},
                                       {QStringLiteral("ACT"), FieldType::Boolean},
                                       {QStringLiteral("NOM"), FieldType::String, 20}}))
    {
        const rtl::Variant null = rtl::Variant::Null();
        // Row 4 has nulls in EST, DIA and ACT, and row 3 has one in FEC, so the cases can show how
        // nulls behave. "Ana" and "ana" differ only in case. The expected IDs in every test below
        // depend on these values.
        const rtl::Variant rows[][6] = {
            {1, QStringLiteral("C"), 15.0, rtl::Variant::FromDate(rtl::EncodeDate(2019, 7, 1)),
             true, QStringLiteral("Ana")},
            {2, QStringLiteral("A"), 0.5, rtl::Variant::FromDate(rtl::EncodeDate(2018, 1, 15)),
             false, QStringLiteral("O'Neil")},
            {3, QStringLiteral("I"), 1.5, null, true, QStringLiteral("ana")},
            {4, null, null,
             rtl::Variant::FromDate(rtl::EncodeDate(2019, 12, 31) + rtl::EncodeTime(8, 30, 0, 0)),
             null, QStringLiteral("Luis")},
        };
        for (const auto& row : rows) {
            m_table->append();
            // Cells go in by position, so each row must list its values in the order of the
            // columns given to createTable.
            for (int i = 0; i < 6; ++i)
                m_table->field(i)->setValue(row[i]);
            m_table->post();
        }
    }

    // Gives the IDs in view order with a space between them, such as "1 3". An empty view gives an
    // empty string.
    QString visibleIds() { return column(*m_table, QStringLiteral("ID")).join(u' '); }

    std::unique_ptr<db::ClientDataSet> m_table;
};

// The ids are written exactly as visibleIds() returns them.
struct FilterCase {
    const char16_t* filter;
    const char* ids;
};

// Conditions are either true or false, with no third state for null. Row 4 has a null EST, so EST
// = 'C' is false there and NOT (EST = 'C') lets the row through. In the same way NOT ACT shows row
// 4, but ACT = FALSE does not, because a null is not equal to FALSE.
TEST_F(FilterTest, RowsThatPassAreTheOnlyOnesVisible)
{
    // Both 1,5 and 1.5 are read as one and a half, and '15' in quotes still compares as a number
    // with DIA. Dates are day first: '01/07/2019' is the 1 July of row 1. Text compares with case,
    // so NOM > 'B' keeps "ana" but drops "Ana". In 1AND the number ends where the letters begin. A
    // blank filter lets every row pass.
    const FilterCase cases[] = {
        {u"EST = 'C'", "1"},
        {u"est = 'C' or Est = 'A'", "1 2"},
        {u"DIA >= 1 AND DIA < 15", "3"},
        {u"DIA >= 1AND DIA < 15", "3"},
        {u"DIA > 1e1", "1"},
        {u"DIA > 1E+1", "1"},
        {u"DIA > 1,5", "1"},
        {u"DIA > 1.5", "1"},
        {u"DIA = '15'", "1"},
        {u"ID <> 2", "1 3 4"},
        {u"NOT (EST = 'C')", "2 3 4"},
        {u"EST IS NULL", "4"},
        {u"EST IS NOT NULL", "1 2 3"},
        {u"EST = NULL", "4"},
        {u"EST <> NULL", "1 2 3"},
        {u"FEC = '01/07/2019'", "1"},
        {u"FEC > '01/01/2019'", "1 4"},
        {u"FEC >= '31/12/2019 08:30'", "4"},
        {u"FEC < '01/01/2019' OR FEC IS NULL", "2 3"},
        {u"NOM = 'O''Neil'", "2"},
        {u"NOM = 'ana'", "3"},
        {u"NOM > 'B'", "2 3 4"},
        {u"ACT", "1 3"},
        {u"NOT ACT", "2 4"},
        {u"(ACT)", "1 3"},
        {u"NOT ((ACT))", "2 4"},
        {u"(ACT) AND ID > 1", "3"},
        {u"ACT = TRUE", "1 3"},
        {u"ACT = FALSE", "2"},
        {u"[DIA] > 10", "1"},
        {u"\"NOM\" = 'Luis'", "4"},
        {u"ID > DIA", "2 3"},
        {u"(EST = 'C' OR EST = 'I') AND DIA > 1", "1 3"},
        {u"EST = 'C' OR EST = 'I' AND DIA > 10", "1"},
        {u"EST = 1", ""},
        {u"1 = 1", "1 2 3 4"},
        {u"   ", "1 2 3 4"},
    };
    // Filtering is on before the first filter is set, so each setFilter() below takes effect at
    // once and replaces the one before.
    m_table->setFiltered(true);
    for (const auto& c : cases) {
        const QString filter = QString::fromUtf16(c.filter);
        SCOPED_TRACE(filter.toStdString());
        m_table->setFilter(filter);
        EXPECT_EQ(visibleIds(), QString::fromLatin1(c.ids));
        // recordCount() must count visible rows only. Without SkipEmptyParts, splitting the empty
        // string would give one part, and an empty view would be expected to hold 1 record instead
        // of 0.
        EXPECT_EQ(m_table->recordCount(), visibleIds().split(u' ', Qt::SkipEmptyParts).size());
    }
    m_table->setFiltered(false);
    EXPECT_EQ(visibleIds(), QStringLiteral("1 2 3 4"));
}

// The reason is a fragment that the error message must contain, not the whole message.
struct MalformedCase {
    const char16_t* filter;
    const char16_t* reason;
};

TEST_F(FilterTest, MalformedFilterIsNamedAndChangesNothing)
{
    // Some rows break the grammar; others, such as XYZ, ACT = 5 or 31 February, fail only against
    // the table's fields. They throw here from setFilter() because filtering is already on.
    const MalformedCase cases[] = {
        {u"EST = ", u"falta un valor"},
        {u"EST = 'C", u"comilla"},
        {u"(EST = 'C'", u"se esperaba ')'"},
        {u"EST == 'C'", u"se encontró '='"},
        {u"EST = 'C' AND", u"falta un valor"},
        {u"EST # 'C'", u"carácter no válido '#'"},
        {u"DIA > 1.2.3", u"número no válido '1.2.3'"},
        {u"DIA > 12abc", u"sobra 'abc'"},
        {u"XYZ = 1", u"Campo 'XYZ' no encontrado en TblFiltro"},
        {u"FEC = '31/02/2013'", u"31/02/2013"},
        {u"DIA = 'abc'", u"'abc'"},
        {u"DIA", u"se esperaba una condición"},
        {u"EST = DIA", u"distinto tipo"},
        {u"ACT = 5", u"distinto tipo"},
        {u"EST IS 5", u"se esperaba NULL"},
        {u"EST = 'C' 'D'", u"sobra"},
        {u"EST > NULL", u"NULL solo"},
        {u"[DIA > 1", u"falta ']'"},
        {u"AND", u"se encontró 'AND'"},
    };
    // DIA > 1 shows rows 1 and 3, and last() moves to the second of them, which is position 1
    // counted from zero. Filter text, flag, cursor and count must all survive each refusal below.
    m_table->setFilter(QStringLiteral("DIA > 1"));
    m_table->setFiltered(true);
    m_table->last();
    for (const auto& c : cases) {
        const QString filter = QString::fromUtf16(c.filter);
        SCOPED_TRACE(filter.toStdString());
        // The message has to quote the whole refused filter as well as the reason.
        expectThrowContaining<rtl::EDatabaseError>(
            [&] { m_table->setFilter(filter); },
            {QStringLiteral("Filtro no válido '%1'").arg(filter), QString::fromUtf16(c.reason)});
        EXPECT_EQ(m_table->filter(), QStringLiteral("DIA > 1"));
        EXPECT_TRUE(m_table->filtered());
        EXPECT_EQ(m_table->currentPosition(), 1);
        EXPECT_EQ(m_table->recordCount(), 2);
    }
}

TEST_F(FilterTest, DeepNestingIsRefusedInsteadOfExhaustingTheStack)
{
    m_table->setFiltered(true);
    // One hundred levels is the last depth accepted, for parentheses and for NOT alike. An even
    // number of NOTs cancels out, so the second filter shows the same rows as plain ACT.
    m_table->setFilter(QString(100, u'(') + QStringLiteral("ID = 1") + QString(100, u')'));
    EXPECT_EQ(visibleIds(), QStringLiteral("1"));
    m_table->setFilter(QStringLiteral("NOT ").repeated(100) + QStringLiteral("ACT"));
    EXPECT_EQ(visibleIds(), QStringLiteral("1 3"));

    // The second text never closes its parentheses, yet the error must be about depth, so the
    // limit has to act on the way down and not after the end of the text is reached.
    const QString deep[] = {QString(101, u'(') + QStringLiteral("ID = 1") + QString(101, u')'),
                            QString(100000, u'('),
                            QStringLiteral("NOT (").repeated(20000) + QStringLiteral("ACT")};
    for (const QString& filter : deep) {
        expectThrowContaining<rtl::EDatabaseError>([&] { m_table->setFilter(filter); },
                                                   {QStringLiteral("más de 100 niveles")});
    }
    EXPECT_EQ(m_table->filter(), QStringLiteral("NOT ").repeated(100) + QStringLiteral("ACT"));

    // Long chains are not nesting: ten thousand terms are a filter like any other.
    m_table->setFilter(QStringLiteral("ID = 4 OR ").repeated(10000) + QStringLiteral("ID = 1"));
    // Row 1 passes only through the very last term, so this result proves that the whole chain is
    // evaluated.
    EXPECT_EQ(visibleIds(), QStringLiteral("1 4"));
    m_table->setFilter(QStringLiteral("ACT AND ").repeated(10000) + QStringLiteral("ID = 3"));
    // Row 1 passes all the ACT terms and is dropped by the last one alone.
    EXPECT_EQ(visibleIds(), QStringLiteral("3"));
}

TEST_F(FilterTest, FieldNamesResolveWhenFilteringStarts)
{
    m_table->setFilter(QStringLiteral("XYZ = 1"));  // well formed: checked against fields later
    // Switching filtering on is what looks the names up. When that fails, the flag stays off and
    // all four rows remain visible.
    expectThrowContaining<rtl::EDatabaseError>([&] { m_table->setFiltered(true); },
                                               {QStringLiteral("XYZ")});
    EXPECT_FALSE(m_table->filtered());
    EXPECT_EQ(m_table->recordCount(), 4);

    m_table->setFilter(QStringLiteral("EST = 'C'"));
    m_table->setFiltered(true);
    m_table->close();
    m_table->open();  // reopens empty: the filter applies to the new data
    EXPECT_TRUE(m_table->isEmpty());
    m_table->close();
    // A closed data set takes the unknown name without complaint, though filtering is still on.
    // The lookup happens in open(), which throws and leaves the data set closed.
    m_table->setFilter(QStringLiteral("XYZ = 1"));
    EXPECT_THROW(m_table->open(), rtl::EDatabaseError);
    EXPECT_FALSE(m_table->active());
}

TEST_F(FilterTest, EditingAFilteredDataSetKeepsTheViewConsistent)
{
    m_table->setFilter(QStringLiteral("EST = 'C' OR EST = 'I'"));
    m_table->setFiltered(true);
    // The view holds rows 1 and 3, so the cursor is on row 3 when insert() is called.
    m_table->last();
    m_table->insert();  // before row 3, also in the hidden storage order
    m_table->fieldByName(QStringLiteral("ID"))->setAsInteger(5);
    m_table->fieldByName(QStringLiteral("EST"))->setAsString(QStringLiteral("I"));
    m_table->post();
    EXPECT_EQ(visibleIds(), QStringLiteral("1 5 3"));

    m_table->first();
    m_table->edit();
    m_table->fieldByName(QStringLiteral("EST"))->setAsString(QStringLiteral("A"));
    m_table->post();  // no longer passes: leaves the view, the cursor shows the next row
    EXPECT_EQ(m_table->fieldByName(QStringLiteral("ID"))->asInteger(), 5);
    EXPECT_EQ(visibleIds(), QStringLiteral("5 3"));
    // Row 2 is still stored, but locate() finds only rows that pass the filter.
    EXPECT_FALSE(m_table->locate(QStringLiteral("ID"), rtl::Variant(2)));

    // Deletes row 5, the first one visible. Row 1, which the edit above only hid, must come back
    // when filtering goes off.
    m_table->first();
    m_table->deleteRecord();
    EXPECT_EQ(visibleIds(), QStringLiteral("3"));
    m_table->setFiltered(false);
    EXPECT_EQ(visibleIds(), QStringLiteral("1 2 3 4"));
    EXPECT_EQ(column(*m_table, QStringLiteral("EST")).join(u' '), QStringLiteral("A A I "));
}

TEST(FilterParseTest, ResolvedFilterMatchesRowsDirectly)
{
    // This test does not use the fixture, so it sets the format settings it needs for its own
    // scope.
    rtl::ScopedFormatSettings settings(rtl::FormatSettings::spanishColombia());
    db::Field est({QStringLiteral("EST"), FieldType::String, 1});
    db::Field dia({QStringLiteral("DIA"), FieldType::Float});
    db::Filter filter(QStringLiteral("EST = 'S' AND DIA >= 10"));
    EXPECT_FALSE(filter.resolved());
    // The cells must be in the order of the fields handed to resolve(): EST first, then DIA.
    const auto matches = [&](const rtl::Variant& a, const rtl::Variant& b) {
        const db::Cell row[] = {db::Cell(a), db::Cell(b)};
        return filter.matches(row);
    };
    // A filter that is not resolved yet matches nothing, not even a row that fits. The same row
    // passes after resolve().
    EXPECT_FALSE(matches(QStringLiteral("S"), 12.0));
    filter.resolve({&est, &dia}, QStringLiteral("T"));
    EXPECT_TRUE(matches(QStringLiteral("S"), 12.0));
    EXPECT_FALSE(matches(QStringLiteral("S"), 9.0));
    EXPECT_FALSE(matches(rtl::Variant::Null(), 12.0));
}

}  // namespace
