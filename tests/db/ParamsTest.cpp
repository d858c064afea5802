/*
 * Covers statement parameters in two steps: finding the :NAME marks in SQL text, and holding the
 * typed values that go with them. The scanner must skip quoted text, comments and casts, and where
 * the two engines quote differently its result depends on the engine. Params keeps its entries in
 * order and finds them by name without regard to case or by position. Its assignNames() takes a
 * list of names such as the scanner returns and keeps the values already set under those names.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DbTestSupport.h"
#include "db/Params.h"
#include "db/StatementParams.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace {

using db::FieldType;
using db::Param;
using db::Params;
using db::ParamType;
using dbtest::expectThrowContaining;

struct NamesCase {
    const char16_t* text;
    QStringList names;
};

TEST(StatementParamNamesTest, ListsNamesInOrderOfFirstAppearance)
{
    // A repeated name is listed once, in the spelling seen first, so :pcodempr adds nothing after
    // :PCODEMPR. The double colon of a cast and the := of an assignment start no parameter. A
    // quote that is never closed hides everything up to the end of the text.
    const NamesCase cases[] = {
        {u"SELECT MAX(SEC_EMPL) AS SEC_EMPL\r\nFROM NM_VACAC\r\nWHERE COD_EMPR = 1 AND\r\n"
         u"      FEC_CAU1 = :PDTFEC_CAU1 AND\r\n      FEC_CAU2 = :PDTFEC_CAU2\r\n",
         {QStringLiteral("PDTFEC_CAU1"), QStringLiteral("PDTFEC_CAU2")}},
        {u"WHERE A = :PCODEMPR AND B = :pcodempr AND C = :PCODEMPL",
         {QStringLiteral("PCODEMPR"), QStringLiteral("PCODEMPL")}},
        {u"SELECT ':NOT_A' , 'it''s :NOR' , :A", {QStringLiteral("A")}},
        {u"SELECT \"odd:name\" FROM T WHERE X = :B", {QStringLiteral("B")}},
        {u"SELECT X::integer, Y::text FROM T WHERE Z = :C", {QStringLiteral("C")}},
        {u"-- :IN_COMMENT\nSELECT /* :ALSO */ :D", {QStringLiteral("D")}},
        {u"BEGIN X := 5; END", {}},
        {u"SELECT 1", {}},
        {u"WHERE A = :P1 AND B=:P_2", {QStringLiteral("P1"), QStringLiteral("P_2")}},
        {u"SELECT 'unterminated :X", {}},
    };
    // Nothing in these texts is specific to one engine, so both must give the same list.
    for (const db::SqlEngine engine : {db::SqlEngine::Sqlite, db::SqlEngine::PostgreSql}) {
        for (const auto& c : cases) {
            const QString text = QString::fromUtf16(c.text);
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(db::statementParamNames(text, engine), c.names);
        }
    }
}

TEST(StatementParamNamesTest, EachEngineKeepsItsOwnQuotedTextsFree)
{
    // PostgreSQL reads $$ :A $$ as quoted text, and in E'\' :B' the backslash escapes the quote,
    // so the text runs past :B and only C is left. For SQLite the dollar signs quote nothing and
    // '\' is a complete text, which makes A and B parameters; the next quote then opens a text
    // that hides :C. Square brackets quote a name in SQLite but not in PostgreSQL, so :D counts
    // only for the latter.
    const struct {
        const char16_t* text;
        QStringList sqlite;
        QStringList postgreSql;
    } cases[] = {
        {u"SELECT $$ :A $$, E'\\' :B', :C",
         {QStringLiteral("A"), QStringLiteral("B")},
         {QStringLiteral("C")}},
        {u"SELECT [:D] :E", {QStringLiteral("E")}, {QStringLiteral("D"), QStringLiteral("E")}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(db::statementParamNames(text, db::SqlEngine::Sqlite), c.sqlite);
        EXPECT_EQ(db::statementParamNames(text, db::SqlEngine::PostgreSql), c.postgreSql);
    }
}

TEST(ParamsTest, FindsByNameWithoutCaseAndByPosition)
{
    Params params;
    params.createParam(FieldType::SmallInt, QStringLiteral("pcodempr"));
    params.createParam(FieldType::Float, QStringLiteral("pcodempl"));
    ASSERT_EQ(params.count(), 2);
    // Comparing addresses shows that the lookup returns the entry itself and not a copy, so a
    // value set through it reaches the list.
    EXPECT_EQ(&params.paramByName(QStringLiteral("PCODEMPL")), &params.at(1));
    EXPECT_EQ(params.findParam(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(params[0].dataType(), FieldType::SmallInt);
    EXPECT_EQ(params[0].paramType(), ParamType::Input);
    EXPECT_TRUE(params[0].isNull());
    expectThrowContaining<rtl::EDatabaseError>([&] { params.paramByName(QStringLiteral("PXX")); },
                                               {QStringLiteral("Parámetro 'PXX' no encontrado")});
    // Names are unique without regard to case, so PCODEMPR clashes with the existing pcodempr.
    expectThrowContaining<rtl::EDatabaseError>(
        [&] { params.createParam(FieldType::String, QStringLiteral("PCODEMPR")); },
        {QStringLiteral("PCODEMPR")});
}

TEST(ParamsTest, PositionOutsideTheListRaisesListError)
{
    Params params;
    params.createParam(FieldType::Integer, QStringLiteral("A"));
    // With one parameter only index 0 is valid. Index 1 equals the count and is the first one past
    // the end.
    for (int index : {-1, 1, 5}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(params.at(index), rtl::EListError);
        // The const overload has to make the same check as the other one.
        EXPECT_THROW(std::as_const(params).at(index), rtl::EListError);
        EXPECT_THROW(params.removeAt(index), rtl::EListError);
    }
    EXPECT_EQ(params.count(), 1);
}

// The kind is checked apart from the value because variants of different integer kinds can compare
// equal: a SmallInt 4464 equals the Integer 4464 in the table.
struct SetterCase {
    const char* name;
    std::function<void(Param&)> assign;
    FieldType type;
    rtl::VarType kind;
    rtl::Variant value;
};

TEST(ParamTest, TypedSettersSetTypeAndValue)
{
    // Adding 0.75 to a day makes it 18:00. setAsDate() must drop that part and setAsDateTime()
    // must keep it.
    const rtl::DateTime day = rtl::EncodeDate(2019, 7, 1);
    const SetterCase cases[] = {
        {"string", [](Param& p) { p.setAsString(QStringLiteral("abc")); }, FieldType::String,
         rtl::VarType::String, rtl::Variant(QStringLiteral("abc"))},
        {"smallint", [](Param& p) { p.setAsSmallInt(4464); }, FieldType::SmallInt,
         rtl::VarType::SmallInt, rtl::Variant(4464)},
        {"integer", [](Param& p) { p.setAsInteger(70000); }, FieldType::Integer,
         rtl::VarType::Integer, rtl::Variant(70000)},
        {"float", [](Param& p) { p.setAsFloat(2.5); }, FieldType::Float, rtl::VarType::Double,
         rtl::Variant(2.5)},
        {"date drops the time", [&](Param& p) { p.setAsDate(day + 0.75); }, FieldType::Date,
         rtl::VarType::Date, rtl::Variant::FromDate(day)},
        {"datetime", [&](Param& p) { p.setAsDateTime(day + 0.75); }, FieldType::DateTime,
         rtl::VarType::Date, rtl::Variant::FromDate(day + 0.75)},
        {"boolean", [](Param& p) { p.setAsBoolean(true); }, FieldType::Boolean,
         rtl::VarType::Boolean, rtl::Variant(true)},
        {"variant on unknown type", [](Param& p) { p.setValue(rtl::Variant(short(7))); },
         FieldType::SmallInt, rtl::VarType::SmallInt, rtl::Variant(7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameter starts without a type, so each setter has to supply it. In the last case
        // setValue() takes SmallInt from the short it is given.
        Param param(QStringLiteral("P"));
        c.assign(param);
        EXPECT_EQ(param.dataType(), c.type);
        EXPECT_EQ(param.value().type(), c.kind);
        EXPECT_EQ(param.value(), c.value);
        EXPECT_FALSE(param.isNull());
    }
}

TEST(ParamTest, VariantKeepsAKnownTypeAndNullReadsAsDefaults)
{
    Param param(QStringLiteral("P"), FieldType::Float);
    // The type is already known, so a text value does not turn the parameter into a String one. It
    // still reads as the number 12.
    param.setValue(rtl::Variant(QStringLiteral("12")));
    EXPECT_EQ(param.dataType(), FieldType::Float);
    EXPECT_EQ(param.asInteger(), 12);
    param.clear();
    EXPECT_TRUE(param.isNull());
    // Reading a null parameter does not throw: text comes back empty and a number as zero.
    EXPECT_EQ(param.asString(), QString());
    EXPECT_EQ(param.asFloat(), 0.0);
    // An empty variant counts as null too, not only Variant::Null().
    param.setValue(rtl::Variant());
    EXPECT_TRUE(param.isNull());
}

TEST(ParamsTest, CopiesAreIndependent)
{
    Params params;
    params.createParam(FieldType::Integer, QStringLiteral("A")).setAsInteger(1);
    Params copy = params;
    // If the copy shared its entries with the source, both would read 2 here.
    copy[0].setAsInteger(2);
    EXPECT_EQ(params[0].asInteger(), 1);
    EXPECT_EQ(copy[0].asInteger(), 2);
    params = copy;
    EXPECT_EQ(params[0].asInteger(), 2);
}

TEST(ParamsTest, AssignNamesKeepsListedParametersAndDropsTheRest)
{
    Params params;
    params.createParam(FieldType::SmallInt, QStringLiteral("pcodempr")).setAsSmallInt(5);
    params.createParam(FieldType::Float, QStringLiteral("OLD")).setAsFloat(1);
    // Three names leave two parameters, because "new" repeats "NEW". PCODEMPR matches the existing
    // pcodempr, which moves to second place and keeps its spelling, type and value 5. NEW starts
    // untyped and null, and OLD is dropped because it is not listed.
    params.assignNames({QStringLiteral("NEW"), QStringLiteral("PCODEMPR"), QStringLiteral("new")});
    ASSERT_EQ(params.count(), 2);
    EXPECT_EQ(params[0].name(), QStringLiteral("NEW"));
    EXPECT_EQ(params[0].dataType(), FieldType::Unknown);
    EXPECT_TRUE(params[0].isNull());
    EXPECT_EQ(params[1].name(), QStringLiteral("pcodempr"));
    EXPECT_EQ(params[1].dataType(), FieldType::SmallInt);
    EXPECT_EQ(params[1].asInteger(), 5);
}

}  // namespace
