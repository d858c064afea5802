/*
 * Follows a query condition along its whole path. A dataset's fields are offered for querying, the
 * user's texts become typed values, the conditions are checked against the offered fields, and
 * then they are bound as an SQL suffix with parameters. Most tests walk a table of cases and name
 * the running case in a trace, so one failing row can be told from its neighbours. The binding
 * tests share a fixture whose field types and sizes decide which parameter types and patterns are
 * expected.
 */
#include <gtest/gtest.h>

#include <optional>

#include "DbTestSupport.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "db/Qbe.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"

using namespace Qt::StringLiterals;
using db::FieldType;
using db::QbeOperator;

namespace {

// Fields of the contracts and calendars the module queries.
const db::QbeField kName{u"nom_empl"_s, u"Nombre"_s, FieldType::String};
const db::QbeField kCompany{u"cod_empr"_s, u"Código Empresa"_s, FieldType::SmallInt};
const db::QbeField kLog{u"rmt_logp"_s, u"Log"_s, FieldType::LargeInt};
const db::QbeField kSalary{u"sue_basi"_s, u"Sueldo Básico"_s, FieldType::Float};
const db::QbeField kStart{u"fec_ingr"_s, u"Fecha Inicio"_s, FieldType::DateTime};
const db::QbeField kDay{u"fec_cale"_s, u"Día"_s, FieldType::Date};
// Stands for a type that cannot be queried: even a plain Equal on it is refused.
const db::QbeField kWorking{u"ind_labo"_s, u"Laboral"_s, FieldType::Boolean};

}  // namespace

TEST(Qbe, TypedTextsBecomeValuesOfTheFieldsType)
{
    // The texts below depend on these settings: a comma marks decimals and the day comes before
    // the month. Under other settings "1,5" or "15/03/2024" could read differently or fail.
    rtl::ScopedFormatSettings pinned(rtl::FormatSettings::spanishColombia());
    const rtl::DateTime march15 = rtl::EncodeDate(2024, 3, 15);
    struct Case {
        const char* what;
        db::QbeField field;
        QbeOperator op;
        QString text, text2;
        rtl::Variant value, value2;
        // Checked apart from the value, so that each case also pins the variant type a field type
        // leads to, such as Integer for a SmallInt field.
        rtl::VarType type;
    };
    // Blanks stay in a string (" Pérez ") but are dropped around a number (" 12 " gives 12).
    // 9000000000 does not fit in 32 bits and so needs Int64. 06:00 is a quarter of a day, hence
    // march15 + 0.25. In the last row "x" is no number, yet nothing is raised, because only
    // Between reads the second text; value2 stays empty.
    const Case cases[] = {
        {"text as typed", kName, QbeOperator::Contains, u" Pérez "_s, QString(),
         rtl::Variant(u" Pérez "_s), rtl::Variant(), rtl::VarType::String},
        {"small integer", kCompany, QbeOperator::Equal, u" 12 "_s, QString(), rtl::Variant(12),
         rtl::Variant(), rtl::VarType::Integer},
        {"64-bit integer", kLog, QbeOperator::GreaterOrEqual, u"9000000000"_s, QString(),
         rtl::Variant(9000000000LL), rtl::Variant(), rtl::VarType::Int64},
        {"float range", kSalary, QbeOperator::Between, u"1,5"_s, u"2500000"_s, rtl::Variant(1.5),
         rtl::Variant(2500000.0), rtl::VarType::Double},
        {"date", kDay, QbeOperator::Less, u"15/03/2024"_s, QString(),
         rtl::Variant::FromDate(march15), rtl::Variant(), rtl::VarType::Date},
        {"date and time", kStart, QbeOperator::Greater, u"15/03/2024 06:00"_s, QString(),
         rtl::Variant::FromDate(march15 + 0.25), rtl::Variant(), rtl::VarType::Date},
        {"second value ignored without between", kSalary, QbeOperator::Equal, u"3"_s, u"x"_s,
         rtl::Variant(3.0), rtl::Variant(), rtl::VarType::Double},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const db::QbeCondition condition = db::makeQbeCondition(c.field, c.op, c.text, c.text2);
        EXPECT_EQ(condition.field, c.field.name);
        EXPECT_EQ(condition.op, c.op);
        EXPECT_EQ(condition.value.type(), c.type);
        EXPECT_EQ(condition.value, c.value);
        EXPECT_EQ(condition.value2, c.value2);
    }
}

TEST(Qbe, TextsThatDoNotReadAreRefusedWithTheirMessage)
{
    rtl::ScopedFormatSettings pinned(rtl::FormatSettings::spanishColombia());
    struct Case {
        db::QbeField field;
        QbeOperator op;
        QString text, text2;
        QString message;
        // Separates a text that cannot be converted from a condition that makes no sense for the
        // field, which raises another kind of rtl::Exception.
        bool conversion;  // raised as rtl::EConvertError
    };
    // The first four rows fail in conversion: February has no day 31, and the dot in "1.5" is not
    // the decimal separator here. In the Between row the first text is good, so the message must
    // quote the second. The last three fail for other reasons and name the field by its label; a
    // second value made only of blanks counts as missing.
    const Case cases[] = {
        {kDay, QbeOperator::Equal, u"31/02/2013"_s, QString(),
         u"'31/02/2013' no es una fecha válida"_s, true},
        {kSalary, QbeOperator::Equal, u"1.5"_s, QString(),
         u"'1.5' no es un valor numérico válido"_s, true},
        {kSalary, QbeOperator::Between, u"1"_s, u"dos"_s, u"'dos' no es un valor numérico válido"_s,
         true},
        {kCompany, QbeOperator::Equal, u"12a"_s, QString(), u"'12a' no es un valor entero válido"_s,
         true},
        {kSalary, QbeOperator::BeginsWith, u"1"_s, QString(),
         u"El operador 'comienza con' no aplica al campo 'Sueldo Básico'"_s, false},
        {kStart, QbeOperator::Between, u"01/01/2020"_s, u"  "_s,
         u"Falta el segundo valor de 'Fecha Inicio'"_s, false},
        {kWorking, QbeOperator::Equal, u"S"_s, QString(),
         u"El campo 'Laboral' no admite consultas"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        try {
            db::makeQbeCondition(c.field, c.op, c.text, c.text2);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error raised";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.message(), c.message);
            // The exception is caught by reference, which keeps its real class for this cast to
            // find.
            EXPECT_EQ(dynamic_cast<const rtl::EConvertError*>(&e) != nullptr, c.conversion);
        }
    }
}

TEST(Qbe, OperatorsDependOnTheFieldType)
{
    // Text fields get two operators more than integers. Checking the last entry as well as the
    // size pins part of the order of the list.
    EXPECT_EQ(db::qbeOperatorsFor(FieldType::FixedChar).size(), 9);
    EXPECT_EQ(db::qbeOperatorsFor(FieldType::FixedChar).back(), QbeOperator::Contains);
    EXPECT_EQ(db::qbeOperatorsFor(FieldType::Integer).size(), 7);
    EXPECT_FALSE(db::qbeOperatorsFor(FieldType::DateTime).contains(QbeOperator::BeginsWith));
    // A type that cannot be queried gives an empty list instead of raising an error.
    EXPECT_TRUE(db::qbeOperatorsFor(FieldType::Blob).isEmpty());
    EXPECT_FALSE(db::isQueryable(FieldType::Boolean));
    EXPECT_TRUE(db::isQueryable(FieldType::Memo));
}

TEST(Qbe, AComparisonIsReadAtTheStartOfATextLongestFirst)
{
    // "<= 5" must not stop at "<", so the two-character signs have to win over their first
    // character. "=<" is not a sign of its own and reads as "=". The sign must be the very first
    // character: a leading blank gives nothing, and neither does "!=", a word or an empty text.
    const struct {
        QString text;
        std::optional<QbeOperator> op;
    } cases[] = {
        {u"<= 5"_s, QbeOperator::LessOrEqual},
        {u">=5"_s, QbeOperator::GreaterOrEqual},
        {u"<>'A'"_s, QbeOperator::NotEqual},
        {u"< 5"_s, QbeOperator::Less},
        {u"=<"_s, QbeOperator::Equal},
        {u">"_s, QbeOperator::Greater},
        {u"!= 5"_s, std::nullopt},
        {u" = 5"_s, std::nullopt},
        {u"entre"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(db::comparisonAt(c.text), c.op);
    }
}

TEST(Qbe, ConditionsAreCheckedAgainstTheFieldsOffered)
{
    const QList<db::QbeField> fields = {{u"cod_empl"_s, u"Identificación"_s, FieldType::Float}};
    const rtl::Variant one(1.0);
    // Between is the operator here that needs both values; on a Float field the pair is accepted.
    EXPECT_NO_THROW(
        db::checkQbeConditions(fields, {{u"cod_empl"_s, QbeOperator::Between, one, one}}));
    // Each row breaks one rule: the name differs in case from the offered one, Contains does not
    // apply to a Float, Between lacks its second value, and Equal carries one too many. The last
    // is stricter than makeQbeCondition, which ignores a second text it does not need.
    const QList<db::QbeCondition> wrong[] = {
        {{u"COD_EMPL"_s, QbeOperator::Equal, one, {}}},
        {{u"cod_empl"_s, QbeOperator::Contains, one, {}}},
        {{u"cod_empl"_s, QbeOperator::Between, one, {}}},
        {{u"cod_empl"_s, QbeOperator::Equal, one, one}},
    };
    for (const auto& conditions : wrong) {
        SCOPED_TRACE(static_cast<int>(conditions.front().op));
        EXPECT_THROW(db::checkQbeConditions(fields, conditions), rtl::Exception);
    }
}

TEST(Qbe, DatasetOffersItsQueryableDataFieldsWithTheirLabels)
{
    // Declared before the contracts so that it is destroyed after them, since their lookup field
    // points to it.
    db::ClientDataSet companies;
    db::ClientDataSet contracts;
    companies.setObjectName(u"CdsGnEmpre"_s);
    // Covers each way a field is offered or left out: the blob is dropped for its type, the date
    // has no label and is offered under its own name, and the last one becomes a lookup below.
    const struct {
        db::FieldDef def;
        QString label;
    } fields[] = {
        {{u"cod_empl"_s, FieldType::Float}, u"Identificación"_s},
        {{u"nro_cont"_s, FieldType::FixedChar, 12}, u"Nro. Contrato"_s},
        {{u"bmp_repo"_s, FieldType::Blob}, u"Logo"_s},
        {{u"fec_ingr"_s, FieldType::DateTime}, {}},
        {{u"DtfNmbEmpresa"_s, FieldType::String, 10}, u"Nombre Empresa"_s},
    };
    for (const auto& f : fields) {
        auto* field = new db::Field(f.def, &contracts);
        if (!f.label.isEmpty())
            field->setDisplayLabel(f.label);
        field->setDataSet(&contracts);
    }
    // Must follow the loop and relies on the last field added being "DtfNmbEmpresa". As a lookup
    // it shows another dataset's data, so it is left out although its String type could be
    // queried.
    contracts.fields().back()->setLookup(u"cod_empr"_s, &companies, u"COD_EMPR"_s, u"INI_EMPR"_s);

    const QList<db::QbeField> expected = {
        {u"cod_empl"_s, u"Identificación"_s, FieldType::Float},
        {u"nro_cont"_s, u"Nro. Contrato"_s, FieldType::FixedChar},
        {u"fec_ingr"_s, u"fec_ingr"_s, FieldType::DateTime},
    };
    const QList<db::QbeField> offered = db::qbeFieldsOf(contracts);
    // Stops the test on a difference in size, because the loop indexes both lists up to the
    // expected size.
    ASSERT_EQ(offered.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(offered[i].name, expected[i].name);
        EXPECT_EQ(offered[i].label, expected[i].label);
        EXPECT_EQ(offered[i].type, expected[i].type);
    }
}

namespace {

// Contracts with a number, a fixed text and a date field, as a dataset to
// bind conditions against.
class QbeBinding : public ::testing::Test {
protected:
    QbeBinding()
    {
        // Errors about the statement begin with this name.
        m_contracts.setObjectName(u"QryNmContr"_s);
        // The size of 4 is shorter than the patterns bound to nro_cont below, so cutting one to
        // the field's size would show.
        const db::FieldDef defs[] = {{u"cod_empr"_s, FieldType::SmallInt},
                                     {u"nro_cont"_s, FieldType::FixedChar, 4},
                                     {u"fec_ingr"_s, FieldType::DateTime}};
        for (const db::FieldDef& def : defs)
            (new db::Field(def, &m_contracts))->setDataSet(&m_contracts);
        // Errors about a missing value quote this label, not the field's name.
        m_contracts.fieldByName(u"nro_cont"_s)->setDisplayLabel(u"Nro. Contrato"_s);
    }

    db::ClientDataSet m_contracts;
};

TEST_F(QbeBinding, ConditionsBecomeASuffixOnALineOfItsOwnWithValuesAsTheFieldsStoreThem)
{
    const rtl::Variant from = rtl::Variant::FromDate(rtl::EncodeDate(2015, 1, 1));
    const rtl::Variant to = rtl::Variant::FromDate(rtl::EncodeDate(2018, 12, 31));
    // Ends in a line comment without a line break. If the suffix did not start with its own break,
    // the first AND would become part of the comment and the condition would be lost. The base
    // already has its WHERE, which the suffix extends with AND.
    const QString base = u"SELECT * FROM NM_CONTR WHERE IND_ACTI = 'A' -- activos"_s;
    // The text "1" must arrive as the short 1 of its SmallInt field. In "0%_" the wildcards typed
    // by the user are escaped with "!", so that they match literally, and Contains adds its own on
    // both sides: "%0!%!_%".
    const db::QbeStatement statement = db::bindQbeConditions(
        m_contracts, base,
        {{u"cod_empr"_s, QbeOperator::Equal, rtl::Variant(u"1"_s), {}},
         {u"fec_ingr"_s, QbeOperator::Between, from, to},
         {u"nro_cont"_s, QbeOperator::Contains, rtl::Variant(u"0%_"_s), {}},
         {u"nro_cont"_s, QbeOperator::BeginsWith, rtl::Variant(u"CT-12345"_s), {}}});

    // Between uses two markers, so the numbering runs on from :QBE1 to :QBE2 and :QBE3, and the
    // parameters follow in the same order.
    EXPECT_EQ(statement.text, base +
                                  u"\r\n"
                                  u"  AND (COD_EMPR = :QBE1)\r\n"
                                  u"  AND (FEC_INGR BETWEEN :QBE2 AND :QBE3)\r\n"
                                  u"  AND (NRO_CONT LIKE :QBE4 ESCAPE '!')\r\n"
                                  u"  AND (NRO_CONT LIKE :QBE5 ESCAPE '!')\r\n"_s);
    // A pattern is not cut to the field's size, which would lose its wildcard.
    const QList<db::QbeParamValue> expected = {
        {u"QBE1"_s, FieldType::SmallInt, rtl::Variant(static_cast<short>(1))},
        {u"QBE2"_s, FieldType::DateTime, from},
        {u"QBE3"_s, FieldType::DateTime, to},
        {u"QBE4"_s, FieldType::String, rtl::Variant(u"%0!%!_%"_s)},
        {u"QBE5"_s, FieldType::String, rtl::Variant(u"CT-12345%"_s)},
    };
    EXPECT_EQ(statement.params, expected);
}

TEST_F(QbeBinding, NoConditionsGiveTheBaseAndMissingPartsAreRefused)
{
    // Already ends in a line break, so the suffix is added directly, with no blank line between.
    const QString base = u"SELECT * FROM NM_CONTR WHERE IND_ACTI = 'A'\r\n"_s;
    const db::QbeStatement plain = db::bindQbeConditions(m_contracts, base, {});
    EXPECT_EQ(plain.text, base);
    EXPECT_TRUE(plain.params.isEmpty());

    const db::QbeCondition one{u"cod_empr"_s, QbeOperator::Equal, rtl::Variant(1), {}};
    EXPECT_EQ(db::bindQbeConditions(m_contracts, base, {one}).text,
              base + u"  AND (COD_EMPR = :QBE1)\r\n"_s);
    // A base made only of blanks and line breaks counts as no statement at all.
    dbtest::expectThrowContaining<rtl::EDatabaseError>(
        [&] { db::bindQbeConditions(m_contracts, u" \r\n"_s, {one}); },
        {u"QryNmContr: no tiene sentencia a la que añadir condiciones"_s});
    // A pattern operator without a value is refused; otherwise the added wildcard alone would be
    // left as the pattern.
    dbtest::expectThrowContaining<rtl::Exception>(
        [&] {
            db::bindQbeConditions(m_contracts, base,
                                  {{u"nro_cont"_s, QbeOperator::BeginsWith, {}, {}}});
        },
        {u"Falta el valor de 'Nro. Contrato'"_s});
}

}  // namespace
