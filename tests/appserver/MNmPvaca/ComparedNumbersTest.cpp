/*
 * Checks that parameteriseComparedNumbers lifts plain numbers standing after a comparison operator
 * out of a statement, and leaves everything else as written. Each table row gives a statement, the
 * text expected back and the values in the order of their placeholders. One loop runs the rows for
 * the Sqlite engine and compares text, number of values and each value looked up by name. A row
 * whose value list is empty must come back unchanged.
 */
#include <gtest/gtest.h>

#include "appserver/MNmPvaca/ComparedNumbers.h"

namespace {

using appserver::parameteriseComparedNumbers;

TEST(ComparedNumbers, TakesOnlyTheNumbersAComparisonReadsAsValues)
{
    // The text and the values of a row must agree: the nth value belongs to :_n. In the first row
    // 7 becomes :_1 and 1234 becomes :_2, while the client's own :PDTF keeps its name.
    struct Case {
        QString statement;
        QString text;
        QVariantList values;  // of :_1, :_2, ...
    } cases[] = {
        {QStringLiteral("SELECT MAX(S) FROM T WHERE E = 7 AND\r\n C=1234 AND F = :PDTF"),
         QStringLiteral("SELECT MAX(S) FROM T WHERE E = :_1 AND\r\n C=:_2 AND F = :PDTF"),
         {qlonglong(7), qlonglong(1234)}},
        {QStringLiteral("A <> 3 OR A != 4 OR A >= 5 OR A <= 6 OR A < 7 OR A > 8 OR A == 9"),
         QStringLiteral("A <> :_1 OR A != :_2 OR A >= :_3 OR A <= :_4 OR A < :_5 OR A > :_6 "
                        "OR A == :_7"),
         {qlonglong(3), qlonglong(4), qlonglong(5), qlonglong(6), qlonglong(7), qlonglong(8),
          qlonglong(9)}},
        {QStringLiteral("D = 0.5 AND (X - Y) >= 0"),
         QStringLiteral("D = :_1 AND (X - Y) >= :_2"),
         {0.5, qlonglong(0)}},
        // Numbers that are syntax, not a compared value, or not plain.
        {QStringLiteral("SELECT 1 FROM T ORDER BY 1 LIMIT 5"),
         QStringLiteral("SELECT 1 FROM T ORDER BY 1 LIMIT 5"),
         {}},
        {QStringLiteral("A IN (1, 2) AND B BETWEEN 3 AND 4 AND C = -5 AND D = + 6"),
         QStringLiteral("A IN (1, 2) AND B BETWEEN 3 AND 4 AND C = -5 AND D = + 6"),
         {}},
        {QStringLiteral("A = 1e5 OR A = 0x10 OR A = 1.2.3 OR A = 5abc OR A << 2 OR A = 5."),
         QStringLiteral("A = 1e5 OR A = 0x10 OR A = 1.2.3 OR A = 5abc OR A << 2 OR A = 5."),
         {}},
        {QStringLiteral("A = 99999999999999999999"),
         QStringLiteral("A = 99999999999999999999"),
         {}},
        {QStringLiteral("A = /* x */ 5 AND B = X1"),
         QStringLiteral("A = /* x */ 5 AND B = X1"),
         {}},
        // Quoted texts, quoted identifiers and comments are left as written.
        {QStringLiteral("SELECT 'A = 1', \"B = 2\", [C = 3], `D = 4` -- E = 5\nWHERE F = 6"),
         QStringLiteral("SELECT 'A = 1', \"B = 2\", [C = 3], `D = 4` -- E = 5\nWHERE F = :_1"),
         {qlonglong(6)}},
        {QStringLiteral("SELECT 'it''s = 1' /* G = 7 */ WHERE H = 8"),
         QStringLiteral("SELECT 'it''s = 1' /* G = 7 */ WHERE H = :_1"),
         {qlonglong(8)}},
        {QStringLiteral("A = 5$ OR B = 6_ OR C = 7é OR D = 8 -- = 9\r= 10"),
         QStringLiteral("A = 5$ OR B = 6_ OR C = 7é OR D = :_1 -- = 9\r= 10"),
         {qlonglong(8)}},
        // A client parameter that could share a name with a taken number.
        {QStringLiteral("A = 1 AND B = :_1"), QStringLiteral("A = 1 AND B = :_1"), {}},
        {QStringLiteral("A::INTEGER = 7"), QStringLiteral("A::INTEGER = :_1"), {qlonglong(7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        const appserver::ComparedNumbers numbers =
            parameteriseComparedNumbers(c.statement, db::SqlEngine::Sqlite);
        EXPECT_EQ(numbers.text, c.text);
        // Must match before the loop below indexes by position; a mismatch ends the whole test, so
        // later rows do not run.
        ASSERT_EQ(numbers.values.size(), c.values.size());
        // Names count from 1, so _0 never exists, and neither does the one past the last: with two
        // values _3 is asked for, with none _1.
        EXPECT_FALSE(numbers.valueOf(u"_0"));
        EXPECT_FALSE(numbers.valueOf(u'_' + QString::number(c.values.size() + 1)));
        for (qsizetype i = 0; i < c.values.size(); ++i) {
            const std::optional<QVariant> value = numbers.valueOf(u'_' + QString::number(i + 1));
            ASSERT_TRUE(value) << i;
            // QVariant's == converts between number types, so an int 7 would equal a qlonglong 7.
            // The type check is what tells 0.5 as a double and 7 as a qlonglong apart from
            // lookalikes.
            EXPECT_EQ(value->metaType(), c.values[i].metaType()) << i;
            EXPECT_EQ(*value, c.values[i]) << i;
        }
    }
}

}  // namespace
