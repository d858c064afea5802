/*
 * Checks the two small languages a report template uses: bracketed expressions in memo text, and
 * the conditions evaluated over a line and a page number. Memo text is parsed and its segments are
 * compared whole with expected lists. Conditions are parsed once and then evaluated with the
 * numbers of each case. Malformed input must end in a template error.
 */
#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "report/Condition.h"
#include "report/MemoText.h"
#include "report/ReportError.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace {

using report::MemoSegment;
using Kind = report::MemoSegment::Kind;

MemoSegment literal(const QString& text)
{
    return {Kind::Literal, text};
}

MemoSegment field(const QString& dataSet, const QString& name)
{
    return {Kind::Field, dataSet, name};
}

MemoSegment system(report::SystemValue value)
{
    return {Kind::System, {}, {}, value};
}

struct MemoTextCase {
    QString text;
    QList<MemoSegment> segments;
};

TEST(MemoText, SplitsLiteralsAndExpressions)
{
    // Keywords and the spaces around names are matched loosely, and a quoted field name may itself
    // contain a closing bracket. A bracket without its partner stays literal text, and an empty
    // text gives no segments at all.
    const MemoTextCase cases[] = {
        {u"[CdsRptErrores.\"TXT_ERRO\"]"_s, {field(u"CdsRptErrores"_s, u"TXT_ERRO"_s)}},
        {u"NIT: [QryGnEmpre.\"NIT_EMPR\"]"_s,
         {literal(u"NIT: "_s), field(u"QryGnEmpre"_s, u"NIT_EMPR"_s)}},
        {u"[ Tabla . CAMPO ]"_s, {field(u"Tabla"_s, u"CAMPO"_s)}},
        {u"[T.\"a]b\"]"_s, {field(u"T"_s, u"a]b"_s)}},
        {u"Morvat: [gStNomProg]"_s, {literal(u"Morvat: "_s), {Kind::Variable, u"gStNomProg"_s}}},
        {u"Página: [PAGE#] ([line#])"_s,
         {literal(u"Página: "_s), system(report::SystemValue::Page), literal(u" ("_s),
          system(report::SystemValue::Line), literal(u")"_s)}},
        {u"[DATE] [Time]"_s,
         {system(report::SystemValue::Date), literal(u" "_s), system(report::SystemValue::Time)}},
        {u"sin cierre [abc"_s, {literal(u"sin cierre [abc"_s)}},
        {u"a]b"_s, {literal(u"a]b"_s)}},
        {QString(), {}},
    };
    for (const MemoTextCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(report::parseMemoText(c.text, u"Memo1"_s), c.segments);
    }
}

TEST(MemoText, RejectsExpressionsOfNoKnownFormNamingTheObject)
{
    for (const QString& text : {u"[]"_s, u"[a + b]"_s, u"[T.\"\"]"_s, u"x [<LINE>]"_s}) {
        SCOPED_TRACE(text.toStdString());
        // A plain try block instead of EXPECT_THROW, because the message has to be inspected for
        // the object's name.
        try {
            report::parseMemoText(text, u"Memo9"_s);
            ADD_FAILURE() << "accepted";
        } catch (const report::ETemplateError& error) {
            EXPECT_TRUE(error.message().contains(u"Memo9"_s)) << error.what();
        }
    }
}

struct ConditionCase {
    QString text;
    int line;
    int page;
    bool holds;
};

TEST(Condition, EvaluatesOverLineAndPage)
{
    const ConditionCase cases[] = {
        {u"(<LINE> MOD 2)<>0"_s, 1, 1, true},
        {u"(<LINE> MOD 2)<>0"_s, 2, 1, false},
        {u"(<Line> mod 2) = 0"_s, 4, 1, true},
        {u"<LINE#> >= 3 AND <PAGE> = 2"_s, 3, 2, true},
        {u"<LINE#> >= 3 AND <PAGE> = 2"_s, 3, 1, false},
        {u"NOT (<LINE> < 2) OR <PAGE#> > 5"_s, 1, 6, true},
        {u"NOT (<LINE> < 2) OR <PAGE#> > 5"_s, 1, 5, false},
        {u"<LINE> DIV 3 * 3 + -1 = 5"_s, 7, 1, true},
        {u"2 + 3 * 4 = 14"_s, 0, 0, true},
        {u"<LINE> <= 1"_s, 2, 1, false},
        {u"<LINE>"_s, 0, 1, false},
        {QString(), 1, 1, false},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " line " + std::to_string(c.line));
        EXPECT_EQ(report::Condition::parse(c.text, u"Memo1"_s).holds(c.line, c.page), c.holds);
    }
}

TEST(Condition, RejectsMalformedTextAndDivisionByZero)
{
    // In turn: an open parenthesis, a missing operand, an unknown name, a stray operand, a number
    // too large for 64 bits, and a bare identifier.
    for (const QString& text : {u"(<LINE> MOD 2"_s, u"<LINE> MOD"_s, u"<COLUMN> = 1"_s,
                                u"<LINE> 2"_s, u"99999999999999999999 = 1"_s, u"a = 1"_s}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(report::Condition::parse(text, u"Memo1"_s), report::ETemplateError);
    }
    const report::Condition byZero =
        report::Condition::parse(u"<LINE> MOD (<PAGE> - 1) = 0"_s, u"M"_s);
    EXPECT_THROW(byZero.holds(1, 1), rtl::EZeroDivide);
    EXPECT_TRUE(byZero.holds(4, 3));
}

}  // namespace
