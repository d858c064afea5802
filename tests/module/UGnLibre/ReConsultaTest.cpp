// ReConsultar's assignment by position, by parameter type and by value kind,
// on a client dataset that opens from its own structure; and the direct
// query form on a SQLite file.
#include <QList>

#include "ConsultaSqlite.h"
#include "GnLibreTest.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

using db::FieldType;
using rtl::Variant;
using rtl::VarType;

// Holds a client dataset with one field definition and neither provider nor SQL, so opening it
// depends on nothing outside. The cases can then judge ReConsultar by the parameters it leaves and
// by whether the dataset is open.
class ReConsultaTest : public GnLibreTest {
protected:
    void SetUp() override
    {
        m_qry.setObjectName(u"QryPrueba"_s);
        m_qry.setFieldDefs({{u"COD_EMPL"_s, FieldType::Integer}});
    }

    // Clearing first leaves exactly one parameter, at position 1, with no value from an earlier
    // case. The reference points into the dataset's list, so each case must take a new one.
    db::Param& parametro(FieldType type)
    {
        m_qry.params().clear();
        return m_qry.params().createParam(type, u"PARAMETRO"_s);
    }

    db::ClientDataSet m_qry;
};

TEST_F(ReConsultaTest, AssignsByParameterTypeOrElseByValueKind)
{
    // A declared type that takes part converts the value; otherwise the kind of the value picks
    // the final type. For SmallInt the number is cut to its low 16 bits: 70000 - 65536 = 4464, and
    // -70000 + 65536 = -4464. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    // Byte is handled as Integer, which is why 300 survives. Text uses the decimal comma in both
    // directions.
    const struct {
        const char* caso;
        FieldType tipo;
        Variant valor;
        // Kept apart from the declared type because the assignment can change it: a Word parameter
        // ends as Integer, and a Boolean one given 1 ends as Integer too.
        FieldType tipoFinal;
        Variant esperado;
    } casos[] = {
        {"text from integer", FieldType::String, 42, FieldType::String, u"42"_s},
        {"text from float", FieldType::String, 2.5, FieldType::String, u"2,5"_s},
        {"smallint from text", FieldType::SmallInt, u"12"_s, FieldType::SmallInt, short{12}},
        {"smallint cut to 16 bits", FieldType::SmallInt, 70000, FieldType::SmallInt, short{4464}},
        {"negative cut", FieldType::SmallInt, -70000, FieldType::SmallInt, short{-4464}},
        {"smallint rounds to even", FieldType::SmallInt, 2.5, FieldType::SmallInt, short{2}},
        {"integer from float", FieldType::Integer, 3.0, FieldType::Integer, 3},
        {"word as integer", FieldType::Word, 3.5, FieldType::Integer, 4},
        {"shortint as integer", FieldType::ShortInt, u"7"_s, FieldType::Integer, 7},
        {"byte not narrowed", FieldType::Byte, 300, FieldType::Integer, 300},
        {"longword as integer", FieldType::LongWord, 123U, FieldType::Integer, 123},
        {"float from text", FieldType::Float, u"1,5"_s, FieldType::Float, 1.5},
        {"currency as float", FieldType::Currency, 3, FieldType::Float, 3.0},
        {"single as float", FieldType::Single, Variant::FromCurrency(2.25), FieldType::Float, 2.25},
        {"date drops the time", FieldType::Date, Variant::FromDate(45000.75), FieldType::Date,
         Variant::FromDate(45000)},
        {"date from a number", FieldType::Date, 45000, FieldType::Date, Variant::FromDate(45000)},
        {"date-time from a number", FieldType::DateTime, 45000.5, FieldType::DateTime,
         Variant::FromDate(45000.5)},
        {"kind smallint", FieldType::Unknown, short{5}, FieldType::SmallInt, short{5}},
        {"kind shortint", FieldType::Unknown, static_cast<signed char>(-3), FieldType::Integer, -3},
        {"kind uint64", FieldType::Unknown, 7ULL, FieldType::Integer, 7},
        {"boolean takes an integer", FieldType::Boolean, 1, FieldType::Integer, 1},
        {"kind single", FieldType::Unknown, 1.5F, FieldType::Float, 1.5},
        {"time takes a float", FieldType::Time, Variant::FromCurrency(1.25), FieldType::Float,
         1.25},
        {"kind date", FieldType::Unknown, Variant::FromDate(45000.25), FieldType::DateTime,
         Variant::FromDate(45000.25)},
        {"wide text as text", FieldType::WideString, u"abc"_s, FieldType::String, u"abc"_s},
        {"decimal takes text", FieldType::Bcd, u"12"_s, FieldType::String, u"12"_s},
        {"int64 as itself", FieldType::LargeInt, 1LL << 40, FieldType::LargeInt, 1LL << 40},
        {"boolean as itself", FieldType::Unknown, true, FieldType::Boolean, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const db::Param& param = parametro(caso.tipo);
        m_library.ReConsultar(m_qry, {caso.valor});
        EXPECT_TRUE(m_qry.active());
        EXPECT_EQ(param.dataType(), caso.tipoFinal)
            << db::fieldTypeName(param.dataType()).toStdString();
        // The kind is checked apart from the value, so a right number stored in the wrong kind is
        // reported as such.
        EXPECT_EQ(param.value().type(), caso.esperado.type())
            << rtl::varTypeName(param.value().type()).toStdString();
        EXPECT_EQ(param.value(), caso.esperado) << param.value().toString().toStdString();
    }
}

TEST_F(ReConsultaTest, UnconvertibleValuesRaiseWithTheDatasetClosedAndTheParameterKept)
{
    // The limit tested for whole numbers is 32 bits, even for a SmallInt: 70000 is cut without
    // complaint in the test above, while 5,000,000,000 exceeds 2,147,483,647 and raises. With an
    // Unknown parameter the uint64 value itself leads to Integer and meets the same limit.
    const struct {
        const char* caso;
        FieldType tipo;
        Variant valor;
    } casos[] = {
        {"text for an integer", FieldType::Integer, u"doce"_s},
        {"text for a smallint", FieldType::SmallInt, u"x"_s},
        {"float beyond 32 bits", FieldType::Integer, 1e10},
        {"int64 beyond 32 bits for a smallint", FieldType::SmallInt, 5'000'000'000LL},
        {"uint64 beyond 32 bits", FieldType::Unknown, 5'000'000'000ULL},
        {"a typed date is no number", FieldType::Date, u"15/03/2024"_s},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const db::Param& param = parametro(caso.tipo);
        // Opened beforehand so that the closed state checked below can only come from ReConsultar,
        // which must close the dataset before the conversion fails.
        m_qry.open();
        EXPECT_THROW(m_library.ReConsultar(m_qry, {caso.valor}), rtl::EVariantTypeCast);
        EXPECT_FALSE(m_qry.active());
        EXPECT_TRUE(param.isNull());
        EXPECT_EQ(param.dataType(), caso.tipo);
    }
}

TEST_F(ReConsultaTest, NullAndEmptyValuesAreSkippedAndOnlyNullInputsStop)
{
    // Only the first and last parameters count as inputs here. DOS is an output and TRES has no
    // known direction, so both may stay null without stopping the opening.
    m_qry.params().createParam(FieldType::Integer, u"UNO"_s);
    m_qry.params().createParam(FieldType::Integer, u"DOS"_s, db::ParamType::Output);
    m_qry.params().createParam(FieldType::Integer, u"TRES"_s, db::ParamType::Unknown);
    m_qry.params().createParam(FieldType::Integer, u"CUATRO"_s);
    try {
        // Three values for four parameters: the first is assigned, the empty and the null one are
        // skipped, and CUATRO gets nothing. The message counts parameters from 1.
        m_library.ReConsultar(m_qry, {1, Variant(), Variant::Null()});
        FAIL() << "opened with parameter 4 unassigned";
    } catch (const rtl::Exception& error) {
        EXPECT_EQ(error.message(), u"No se ha asignado el parámetro 4 de la consulta QryPrueba"_s);
    }
    EXPECT_FALSE(m_qry.active());
    // The refusal does not undo what was already assigned, and the next call relies on that.
    EXPECT_EQ(m_qry.params()[0].value(), Variant(1));

    // Skipped values still use up their position, so 4 reaches the fourth parameter while the
    // first keeps its 1.
    m_library.ReConsultar(m_qry, {Variant::Null(), Variant(), Variant(), 4});
    EXPECT_TRUE(m_qry.active());
    EXPECT_EQ(m_qry.params()[0].value(), Variant(1));
    EXPECT_TRUE(m_qry.params()[1].isNull());
    EXPECT_TRUE(m_qry.params()[2].isNull());
}

using ReConsultaQueryTest = ConsultaSqliteTest;

TEST_F(ReConsultaQueryTest, KeepsTheOpenResultUnlessForcedOrChanged)
{
    // No parameter is created by hand: the dataset takes it from the statement, and the value
    // given to ReConsultar settles its type as Integer.
    m_qry.setSql({u"SELECT COD_EMPL, NOM_EMPL FROM EMPLEADOS"_s,
                  u"WHERE COD_EMPR = :PIN_COD_EMPR ORDER BY COD_EMPL"_s});
    m_library.ReConsultar(m_qry, {1});
    ASSERT_TRUE(m_qry.active());
    EXPECT_EQ(m_qry.recordCount(), 3);
    EXPECT_EQ(m_qry.params()[0].dataType(), FieldType::Integer);

    // Adds a row behind the open result. From here the record count tells whether the query ran
    // again: 3 means the old result was kept, 4 that it was read anew.
    ejecutar(u"INSERT INTO EMPLEADOS VALUES (1, 5, 'ZOE')"_s);
    // Leaves the first record on purpose; otherwise position 0 below would prove nothing about the
    // cursor going back to the start.
    m_qry.last();
    // 1.0 becomes 1 on the Integer parameter, so it counts as unchanged although the caller passed
    // another kind.
    m_library.ReConsultar(m_qry, {1.0});
    EXPECT_EQ(m_qry.recordCount(), 3) << "ran again with unchanged values";
    EXPECT_EQ(m_qry.currentPosition(), 0);

    m_qry.last();
    // The third argument forces a new run with the same value.
    m_library.ReConsultar(m_qry, {1}, true);
    EXPECT_EQ(m_qry.recordCount(), 4);
    EXPECT_EQ(m_qry.currentPosition(), 0);
    // ZOE has code 5 and the statement sorts by code, so the new row comes first.
    EXPECT_EQ(m_qry.fieldByName(u"NOM_EMPL"_s)->asString(), u"ZOE"_s);

    // A changed value is enough to run the query again without forcing it.
    m_library.ReConsultar(m_qry, {2});
    EXPECT_EQ(m_qry.recordCount(), 1);
    EXPECT_EQ(m_qry.fieldByName(u"NOM_EMPL"_s)->asString(), u"CARLA"_s);
}

TEST_F(ReConsultaQueryTest, RefusesToOpenWithAnUnassignedParameter)
{
    m_qry.setSql(
        {u"SELECT NOM_EMPL FROM EMPLEADOS WHERE COD_EMPR = :PSM_COD_EMPR "
         "AND COD_EMPL = :PIN_COD_EMPL"_s});
    try {
        m_library.ReConsultar(m_qry, {1});
        FAIL() << "opened with parameter 2 unassigned";
    } catch (const rtl::Exception& error) {
        EXPECT_EQ(error.message(),
                  u"No se ha asignado el parámetro 2 de la consulta QryEmpleados"_s);
    }
    EXPECT_FALSE(m_qry.active());
    // The empty value leaves the first parameter at the 1 assigned by the refused call, so the
    // query looks for employee 20 of company 1.
    m_library.ReConsultar(m_qry, {Variant(), 20});
    EXPECT_EQ(m_qry.fieldByName(u"NOM_EMPL"_s)->asString(), u"LUIS"_s);
}

}  // namespace
}  // namespace gnlibre_test
