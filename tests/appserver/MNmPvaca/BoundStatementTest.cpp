// A prepared statement run for one row after another binds only what
// changed: each run must still see its own values, a null text apart from
// an empty one and a null number apart from zero.
#include <QSqlQuery>

#include <gtest/gtest.h>

#include "SqlBackendTest.h"
#include "appserver/MNmPvaca/BoundStatement.h"

namespace {

class BoundStatementTest : public morvat::testing::SqlBackendTest {};

TEST_P(BoundStatementTest, EachRunReadsTheValuesItBound)
{
    appserver::PreparedStatement statement = appserver::prepareStatement(
        db(), QStringLiteral("SELECT CAST(:TEXTO AS VARCHAR(10)), CAST(:NUMERO AS DOUBLE "
                             "PRECISION), CAST(:TEXTO AS VARCHAR(10))"));
    const QVariant nullNumber(QMetaType::fromType<double>());
    const struct Case {
        QVariant text;
        QVariant number;
    } cases[] = {
        {QString(), 0.0},           {QStringLiteral(""), 0.0},  {QString(), nullNumber},
        {QStringLiteral("x"), 2.5}, {QStringLiteral("x"), 2.5}, {QStringLiteral("y"), 0.0},
        {QVariant(), nullNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toString().toStdString() + " " + c.number.toString().toStdString());
        appserver::runPrepared(statement,
                               appserver::valuesByName({{QStringLiteral("TEXTO"), c.text},
                                                        {QStringLiteral("NUMERO"), c.number}}));
        ASSERT_TRUE(statement.query.next());
        const bool nullText = c.text.toString().isNull();
        for (const int column : {0, 2}) {
            EXPECT_EQ(statement.query.isNull(column), nullText);
            EXPECT_EQ(statement.query.value(column).toString(), c.text.toString());
        }
        EXPECT_EQ(statement.query.isNull(1), c.number.isNull());
        EXPECT_EQ(statement.query.value(1).toDouble(), c.number.toDouble());
        statement.query.finish();
    }
}

MORVAT_INSTANTIATE_BACKENDS(BoundStatementTest);

}  // namespace
