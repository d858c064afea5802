/*
 * Tests the text of query conditions added to the end of a fixed SELECT statement.
 * buildQbeSuffix() turns terms into AND lines with numbered parameters, and parseQbeSuffix() reads
 * such text back into terms. checkQbeCommandText() takes a whole command, requires it to begin
 * with the base statement and parses what follows. Values never appear in the text; they travel as
 * parameters, and qbeLikePattern() prepares those meant for LIKE. Whatever the small grammar does
 * not cover is refused with an EDatabaseError.
 */
#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "db/QbeSuffix.h"
#include "rtl/Exception.h"

namespace {

using db::QbeOperator;
using db::QbeTerm;

// The columns a condition may name when it is read back. A well-formed name outside this list,
// such as SUE_BASI, is refused.
const QStringList kColumns = {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"),
                              QStringLiteral("NRO_CONT"), QStringLiteral("FEC_INGR")};
// The statement already ends in a WHERE condition, so lines that begin with AND can follow it
// directly.
const QString kBase = QStringLiteral(
    "SELECT \r\n  COD_EMPL, NRO_CONT\r\nFROM \r\n  NM_CONTR\r\n"
    "WHERE \r\n  IND_ACTI = 'A'\r\n");

TEST(QbeSuffix, BuildsOneLinePerTermWithNumberedParameters)
{
    // Numbers count parameters, not terms: Between takes QBE2 and QBE3, so five terms use six
    // parameters. The column cod_empl comes out in upper case.
    const QList<QbeTerm> terms = {
        {QStringLiteral("cod_empl"), QbeOperator::Equal},
        {QStringLiteral("FEC_INGR"), QbeOperator::Between},
        {QStringLiteral("NRO_CONT"), QbeOperator::BeginsWith},
        {QStringLiteral("NRO_CONT"), QbeOperator::Contains},
        {QStringLiteral("COD_EMPR"), QbeOperator::GreaterOrEqual},
    };
    EXPECT_EQ(db::buildQbeSuffix(terms),
              QStringLiteral("  AND (COD_EMPL = :QBE1)\r\n"
                             "  AND (FEC_INGR BETWEEN :QBE2 AND :QBE3)\r\n"
                             "  AND (NRO_CONT LIKE :QBE4 ESCAPE '!')\r\n"
                             "  AND (NRO_CONT LIKE :QBE5 ESCAPE '!')\r\n"
                             "  AND (COD_EMPR >= :QBE6)\r\n"));
    // The names must follow the order of the numbers in the text, since that is how values are
    // matched to them.
    EXPECT_EQ(
        db::qbeParamNames(terms),
        QStringList({QStringLiteral("QBE1"), QStringLiteral("QBE2"), QStringLiteral("QBE3"),
                     QStringLiteral("QBE4"), QStringLiteral("QBE5"), QStringLiteral("QBE6")}));
    // No terms give no text at all, which leaves the base statement as it was.
    EXPECT_TRUE(db::buildQbeSuffix({}).isEmpty());
}

TEST(QbeSuffix, RefusesToBuildOverAColumnThatIsNotAPlainName)
{
    // A column is written into the text as it is and cannot be a parameter. So a name that closes
    // the parenthesis, begins with a digit, is empty or contains a dot must stop the build.
    for (const QString& column : {QStringLiteral("COD_EMPL) OR (1=1"), QStringLiteral("1COL"),
                                  QString(), QStringLiteral("A.B")}) {
        SCOPED_TRACE(column.toStdString());
        EXPECT_THROW(db::buildQbeSuffix({{column, QbeOperator::Equal}}), rtl::EDatabaseError);
    }
}

TEST(QbeSuffix, EveryOperatorReadsBackAsBuiltAndAPatternMatchAsContains)
{
    struct Case {
        QbeOperator built;
        QbeOperator readBack;
    };
    // BeginsWith and Contains build the same LIKE text and differ only in the parameter's value.
    // The reader never sees that value, so it reports Contains for both.
    const Case cases[] = {
        {QbeOperator::Equal, QbeOperator::Equal},
        {QbeOperator::NotEqual, QbeOperator::NotEqual},
        {QbeOperator::Less, QbeOperator::Less},
        {QbeOperator::LessOrEqual, QbeOperator::LessOrEqual},
        {QbeOperator::Greater, QbeOperator::Greater},
        {QbeOperator::GreaterOrEqual, QbeOperator::GreaterOrEqual},
        {QbeOperator::Between, QbeOperator::Between},
        {QbeOperator::BeginsWith, QbeOperator::Contains},
        {QbeOperator::Contains, QbeOperator::Contains},
    };
    for (const Case& c : cases) {
        // The operator under test comes twice after an Equal term, so its parameters do not start
        // at 1. Between, for instance, uses QBE2 and QBE3 and then QBE4 and QBE5, and the reader
        // has to keep the same count.
        const QList<QbeTerm> terms = {{QStringLiteral("COD_EMPR"), QbeOperator::Equal},
                                      {QStringLiteral("NRO_CONT"), c.built},
                                      {QStringLiteral("COD_EMPL"), c.built}};
        const QList<QbeTerm> read = {{QStringLiteral("COD_EMPR"), QbeOperator::Equal},
                                     {QStringLiteral("NRO_CONT"), c.readBack},
                                     {QStringLiteral("COD_EMPL"), c.readBack}};
        SCOPED_TRACE(db::buildQbeSuffix(terms).toStdString());
        EXPECT_EQ(db::parseQbeSuffix(db::buildQbeSuffix(terms), kColumns), read);
    }
}

TEST(QbeSuffix, LikePatternsEscapeWildcardsAndTheEscapeCharacter)
{
    EXPECT_EQ(db::qbeLikePattern(QStringLiteral("CT-"), QbeOperator::BeginsWith),
              QStringLiteral("CT-%"));
    // Each %, _ and ! in the value gets a ! before it, so 10%_a! becomes 10!%!_a!!. Only the outer
    // % signs then act as wildcards.
    EXPECT_EQ(db::qbeLikePattern(QStringLiteral("10%_a!"), QbeOperator::Contains),
              QStringLiteral("%10!%!_a!!%"));
    // An empty value leaves just the two wildcards, which match any text that is not null.
    EXPECT_EQ(db::qbeLikePattern(QString(), QbeOperator::Contains), QStringLiteral("%%"));
}

struct SuffixCase {
    const char* name;
    QString suffix;
    int terms;  // -1: refused
};

// Each SuffixCase becomes a test of its own, so one wrong verdict does not hide the others.
class QbeSuffixCheck : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(QbeSuffixCheck, AcceptsTheGrammarAndNothingElse)
{
    const SuffixCase& c = GetParam();
    // A negative count marks a suffix that must throw. Otherwise the number of terms read has to
    // agree, so a condition that was silently skipped would show up.
    if (c.terms < 0) {
        EXPECT_THROW(db::checkQbeCommandText(kBase + c.suffix, kBase, kColumns),
                     rtl::EDatabaseError);
    } else {
        EXPECT_EQ(db::checkQbeCommandText(kBase + c.suffix, kBase, kColumns).size(), c.terms);
    }
}

// Accepted texts may use any letter case and leave out blanks around operators and parentheses.
// Parameters must be QBE1, QBE2 and so on, in order and without reuse, and LIKE needs exactly
// ESCAPE '!'. In parameter_runs_on the name reads as QBE1AND, which is not the one expected. The
// first member of each case becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Suffixes, QbeSuffixCheck,
    ::testing::Values(
        SuffixCase{"none", QString(), 0}, SuffixCase{"blanks_only", QStringLiteral(" \r\n\t"), 0},
        SuffixCase{"one", QStringLiteral("  AND (COD_EMPL = :QBE1)\r\n"), 1},
        SuffixCase{"compact_lower_case",
                   QStringLiteral("and(cod_empl<>:qbe1)and(nro_cont like :QBE2 escape '!')"), 2},
        SuffixCase{"between", QStringLiteral("AND (FEC_INGR BETWEEN :QBE1 AND :QBE2)"), 1},
        SuffixCase{"unknown_column", QStringLiteral("AND (SUE_BASI = :QBE1)"), -1},
        SuffixCase{"qualified_column", QStringLiteral("AND (C.COD_EMPL = :QBE1)"), -1},
        SuffixCase{"literal_value", QStringLiteral("AND (COD_EMPL = 1)"), -1},
        SuffixCase{"quoted_value", QStringLiteral("AND (NRO_CONT = 'X')"), -1},
        SuffixCase{"spliced_or", QStringLiteral("AND (COD_EMPL = :QBE1 OR COD_EMPL = :QBE2)"), -1},
        SuffixCase{"spliced_tautology",
                   QStringLiteral("AND (COD_EMPL = :QBE1) OR (COD_EMPL = :QBE2)"), -1},
        SuffixCase{"subquery",
                   QStringLiteral("AND (COD_EMPL = (SELECT MAX(COD_EMPL) FROM BI_EMPLE))"), -1},
        SuffixCase{"stacked_statement",
                   QStringLiteral("AND (COD_EMPL = :QBE1); DELETE FROM NM_CONTR"), -1},
        SuffixCase{"line_comment", QStringLiteral("AND (COD_EMPL = :QBE1) -- x"), -1},
        SuffixCase{"block_comment", QStringLiteral("AND (COD_EMPL = :QBE1) /* x */"), -1},
        SuffixCase{"unclosed_parenthesis", QStringLiteral("AND (COD_EMPL = :QBE1"), -1},
        SuffixCase{"extra_parenthesis", QStringLiteral("AND (COD_EMPL = :QBE1))"), -1},
        SuffixCase{"nested_parentheses", QStringLiteral("AND ((COD_EMPL = :QBE1))"), -1},
        SuffixCase{"missing_and", QStringLiteral("(COD_EMPL = :QBE1)"), -1},
        SuffixCase{"or_connector", QStringLiteral("OR (COD_EMPL = :QBE1)"), -1},
        SuffixCase{"parameter_out_of_order", QStringLiteral("AND (COD_EMPL = :QBE2)"), -1},
        SuffixCase{"parameter_reused",
                   QStringLiteral("AND (COD_EMPL = :QBE1) AND (COD_EMPR = :QBE1)"), -1},
        SuffixCase{"foreign_parameter", QStringLiteral("AND (COD_EMPL = :PCODEMPL)"), -1},
        SuffixCase{"parameter_runs_on", QStringLiteral("AND (COD_EMPL = :QBE1AND)"), -1},
        SuffixCase{"like_without_escape", QStringLiteral("AND (NRO_CONT LIKE :QBE1)"), -1},
        SuffixCase{"like_other_escape", QStringLiteral("AND (NRO_CONT LIKE :QBE1 ESCAPE '\\')"),
                   -1},
        SuffixCase{"double_operator", QStringLiteral("AND (COD_EMPL == :QBE1)"), -1},
        SuffixCase{"trailing_and", QStringLiteral("AND (COD_EMPL = :QBE1) AND"), -1}),
    [](const ::testing::TestParamInfo<SuffixCase>& info) { return std::string(info.param.name); });

TEST(QbeSuffix, ACommandTextMustBeginWithTheProviderStatement)
{
    // The suffix is valid by itself, so the two refusals below can come only from the statement in
    // front of it.
    const QString suffix = QStringLiteral("  AND (COD_EMPL = :QBE1)\r\n");
    EXPECT_THROW(db::checkQbeCommandText(QStringLiteral("SELECT * FROM NM_CONTR ") + suffix, kBase,
                                         kColumns),
                 rtl::EDatabaseError);
    // A base statement altered in the middle is no base statement.
    QString altered = kBase;
    // The replacement has the same length as the original, so comparing lengths would not notice
    // it; the text itself has to be compared.
    altered.replace(QStringLiteral("'A'"), QStringLiteral("'I'"));
    EXPECT_THROW(db::checkQbeCommandText(altered + suffix, kBase, kColumns), rtl::EDatabaseError);
}

TEST(QbeSuffix, RefusalsSayWhatWasWrong)
{
    try {
        // Positions count from 1: the parenthesis opens at 5, COD_EMPL starts at 6, and the
        // semicolon is character 23.
        db::parseQbeSuffix(QStringLiteral("AND (COD_EMPL = :QBE1); DROP"), kColumns);
        // Reached only when nothing was thrown. Without it the test would pass if the text were
        // accepted.
        ADD_FAILURE() << "accepted";
    } catch (const rtl::EDatabaseError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Condición de consulta no válida: carácter no "
                                                  "permitido ';' en la posición 23"));
    }
    try {
        db::parseQbeSuffix(QStringLiteral("AND (SUE_BASI = :QBE1)"), kColumns);
        ADD_FAILURE() << "accepted";
    } catch (const rtl::EDatabaseError& error) {
        // The position is where the unknown name begins, not where it ends.
        EXPECT_EQ(error.message(), QStringLiteral("Condición de consulta no válida: columna "
                                                  "desconocida SUE_BASI en la posición 6"));
    }
}

}  // namespace
