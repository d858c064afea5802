/*
 * Checks what a field does with the values written to it: cutting texts to its width, converting
 * to its type, refusing what does not fit and reading null as a default. Most tests make a table
 * with one field and one row under insertion, write through that field and compare what was
 * stored. A second fixture covers fields whose value is looked up in another dataset, along with
 * the searches by key that datasets offer. Expected texts such as "1,5" and "01/07/2019" depend on
 * the Spanish (Colombia) settings that the base fixture holds for the length of a test.
 */
#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <memory>

#include "DbTestSupport.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace {

using db::FieldDef;
using db::FieldType;
using dbtest::createTable;
using dbtest::expectThrowContaining;

class FieldTest : public dbtest::DbTest {
protected:
    // A one-field table with one row being inserted.
    db::Field& insertInto(const FieldDef& def)
    {
        // Replacing the table destroys the previous one with its field, so a reference from an
        // earlier call must not be used after this.
        m_table.reset(createTable(nullptr, QStringLiteral("TblPrueba"), {def}));
        m_table->insert();
        return *m_table->fields().front();
    }

    std::unique_ptr<db::ClientDataSet> m_table;
};

// Holds the text given to a field and the text it must keep.
struct CutCase {
    const char* name;
    FieldDef def;
    QString input;
    QString stored;
};

TEST_F(FieldTest, TextsAreCutToTheFieldWidth)
{
    // Has 29 characters; the Z added below makes 30. Cut to 25 it reads "MARIA DE LOS ANGELES
    // GUTI".
    const QString thirty = QStringLiteral("MARIA DE LOS ANGELES GUTIERRE");
    const CutCase cases[] = {
        {"name of 30 keeps 25",
         {QStringLiteral("NOM_EMPL"), FieldType::String, 25},
         thirty + u'Z',
         thirty.left(25)},
        {"pick list keeps its letter",
         {QStringLiteral("PRO_CESA"), FieldType::String, 1},
         QStringLiteral("S - Si"),
         QStringLiteral("S")},
        {"exact width kept",
         {QStringLiteral("NRO_CONT"), FieldType::String, 12},
         QStringLiteral("123456789012"),
         QStringLiteral("123456789012")},
        {"fixed text loses trailing blanks",
         {QStringLiteral("COD_CARG"), FieldType::FixedChar, 6},
         QStringLiteral("AB    "),
         QStringLiteral("AB")},
        {"fixed text cut after trimming",
         {QStringLiteral("IND"), FieldType::FixedChar, 2},
         QStringLiteral("ABC   "),
         QStringLiteral("AB")},
        {"size 0 is unlimited", {QStringLiteral("TXT"), FieldType::String, 0}, thirty, thirty},
        {"accented letters are one unit",
         {QStringLiteral("TXT"), FieldType::String, 4},
         QStringLiteral("Peñón"),
         QStringLiteral("Peñó")},
        {"memo keeps everything",
         {QStringLiteral("TEX_EROR"), FieldType::Memo, 0},
         QString(3000, u'x'),
         QString(3000, u'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::Field& field = insertInto(c.def);
        field.setAsString(c.input);
        // The cut is made on writing, so it can be seen before the post.
        EXPECT_EQ(field.asString(), c.stored);
        // Writing the full text as a variant must cut it in the same way, and the post must leave
        // the result alone.
        field.setValue(rtl::Variant(c.input));
        m_table->post();
        EXPECT_EQ(field.asString(), c.stored);
    }
}

// The write is a function so that each case can use a different setter on its field.
struct WriteCase {
    const char* name;
    FieldDef def;
    std::function<void(db::Field&)> write;
    rtl::Variant stored;
};

// Conversion follows the field's type and not the setter's. A text field given 1234.5 keeps
// "1234,5", a date field given noon keeps the day alone, and 2.5 in a small integer becomes 2, the
// even neighbour. Empty text means null in a number field, not zero.
TEST_F(FieldTest, WritesConvertToTheFieldsType)
{
    const rtl::DateTime day = rtl::EncodeDate(2019, 7, 1);
    const FieldDef floatDef{QStringLiteral("DIA_PEND"), FieldType::Float};
    const FieldDef smallDef{QStringLiteral("SEC_APLA"), FieldType::SmallInt};
    const FieldDef dateTimeDef{QStringLiteral("FEC_INDI"), FieldType::DateTime};
    const FieldDef dateDef{QStringLiteral("FEC_PROC"), FieldType::Date};
    const FieldDef textDef{QStringLiteral("NRO_CONT"), FieldType::String, 12};
    const WriteCase cases[] = {
        {"text with decimal comma", floatDef,
         [](db::Field& f) { f.setAsString(QStringLiteral("1,5")); }, rtl::Variant(1.5)},
        {"empty text clears a number", floatDef, [](db::Field& f) { f.setAsString(QString()); },
         rtl::Variant::Null()},
        {"float rounds half to even", smallDef, [](db::Field& f) { f.setAsFloat(2.5); },
         rtl::Variant(short(2))},
        {"integer text", smallDef, [](db::Field& f) { f.setAsString(QStringLiteral(" 12 ")); },
         rtl::Variant(short(12))},
        {"short date text", dateTimeDef,
         [](db::Field& f) { f.setAsString(QStringLiteral("01/07/2019")); },
         rtl::Variant::FromDate(day)},
        {"date field drops the time", dateDef, [&](db::Field& f) { f.setAsDateTime(day + 0.5); },
         rtl::Variant::FromDate(day)},
        {"number to text", textDef, [](db::Field& f) { f.setAsFloat(1234.5); },
         rtl::Variant(QStringLiteral("1234,5"))},
        {"variant text to a date field", dateTimeDef,
         [](db::Field& f) { f.setValue(rtl::Variant(QStringLiteral("01/07/2019"))); },
         rtl::Variant::FromDate(day)},
        {"null clears", textDef, [](db::Field& f) { f.setValue(rtl::Variant::Null()); },
         rtl::Variant::Null()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::Field& field = insertInto(c.def);
        c.write(field);
        // The type is compared as well, so that a small integer field must really hold a short and
        // not just an equal number.
        EXPECT_EQ(field.value().type(), c.stored.type());
        EXPECT_EQ(field.value(), c.stored);
    }
}

// The offending text must appear in the error message, so that the user can see which value was
// refused.
struct RefusedCase {
    const char* name;
    FieldDef def;
    std::function<void(db::Field&)> write;
    QString offending;
};

// A grid relies on it: a value that does not convert is refused and the
// cell keeps what it had.
TEST_F(FieldTest, ValueThatDoesNotConvertIsRefusedAndTheOldValueStays)
{
    // The three types fail in different ways: text that is no number, a day that does not exist, a
    // fraction where a whole number is needed, and 70000, which is above the 16-bit limit of
    // 32767.
    const FieldDef floatDef{QStringLiteral("DIA_PEND"), FieldType::Float};
    const FieldDef smallDef{QStringLiteral("SEC_APLA"), FieldType::SmallInt};
    const FieldDef dateDef{QStringLiteral("FEC_INDI"), FieldType::DateTime};
    const RefusedCase cases[] = {
        {"letters to a float", floatDef, [](db::Field& f) { f.setAsString(QStringLiteral("abc")); },
         QStringLiteral("abc")},
        {"impossible date", dateDef,
         [](db::Field& f) { f.setAsString(QStringLiteral("31/02/2013")); },
         QStringLiteral("31/02/2013")},
        {"junk date", dateDef, [](db::Field& f) { f.setAsString(QStringLiteral("mañana")); },
         QStringLiteral("mañana")},
        {"fraction to an integer", smallDef,
         [](db::Field& f) { f.setAsString(QStringLiteral("3,5")); }, QStringLiteral("3,5")},
        {"outside 16 bits", smallDef, [](db::Field& f) { f.setAsInteger(70000); },
         QStringLiteral("70000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::Field& field = insertInto(c.def);
        // 7 can be stored in all three field types; in a date field it is a day number. It is
        // posted and then edited, so that the value to be kept is a stored one.
        field.setAsInteger(7);
        m_table->post();
        m_table->edit();
        // Expects the base exception, so the test does not depend on which kind a conversion
        // raises.
        expectThrowContaining<rtl::Exception>([&] { c.write(field); }, {c.offending});
        EXPECT_EQ(field.asInteger(), 7);
        // The refused write must not spoil the edit: the row can still be posted and keeps its 7.
        m_table->post();
        EXPECT_EQ(field.asInteger(), 7);
    }
}

TEST_F(FieldTest, NullReadsAsDefaultsAndGettersConvertLikeTheVariant)
{
    db::Field& field = insertInto({QStringLiteral("DIA_PEND"), FieldType::Float});
    // A null field does not raise an error when read as a plain type; it gives empty text, zero or
    // false. Only isNull() and the variant tell it from a real zero.
    EXPECT_TRUE(field.isNull());
    EXPECT_EQ(field.asString(), QString());
    EXPECT_EQ(field.asInteger(), 0);
    EXPECT_EQ(field.asFloat(), 0.0);
    EXPECT_EQ(field.asDateTime(), 0.0);
    EXPECT_FALSE(field.asBoolean());
    EXPECT_TRUE(field.value().isNull());
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and -2.5 gives -2.
    const std::pair<double, int> rounding[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.6, 1}};
    for (const auto& [stored, integer] : rounding) {
        SCOPED_TRACE(stored);
        field.setAsFloat(stored);
        EXPECT_EQ(field.asInteger(), integer);
    }
    field.setAsFloat(1.5);
    EXPECT_EQ(field.asString(), QStringLiteral("1,5"));
    field.clear();
    EXPECT_TRUE(field.isNull());
}

TEST_F(FieldTest, DatesReadInTheShortDateFormat)
{
    const rtl::DateTime day = rtl::EncodeDate(2019, 7, 1);
    db::Field& field = insertInto({QStringLiteral("FEC_INDI"), FieldType::DateTime});
    field.setAsDateTime(day);
    // A time of midnight is left out of the text; any other time, as below, is added with its
    // seconds.
    EXPECT_EQ(field.asString(), QStringLiteral("01/07/2019"));
    field.setAsDateTime(day + rtl::EncodeTime(8, 30, 0, 0));
    EXPECT_EQ(field.asString(), QStringLiteral("01/07/2019 08:30:00"));
}

TEST_F(FieldTest, WritingOutsideEditModeReadOnlyAndLookupFieldsIsRefused)
{
    db::Field& field = insertInto({QStringLiteral("PRO_CESA"), FieldType::String, 1});
    field.setAsString(QStringLiteral("N"));
    m_table->post();
    // The post ended the insertion, so the row has to be put into edit mode before it can be
    // written again.
    expectThrowContaining<rtl::EDatabaseError>(
        [&] { field.setAsString(QStringLiteral("S")); },
        {QStringLiteral("TblPrueba"), QStringLiteral("edición o inserción")});
    EXPECT_EQ(field.asString(), QStringLiteral("N"));

    field.setReadOnly(true);
    // Edit mode is on here, so the refusal can come only from the field being read-only.
    m_table->edit();
    expectThrowContaining<rtl::EDatabaseError>([&] { field.setAsString(QStringLiteral("S")); },
                                               {QStringLiteral("PRO_CESA")});
    EXPECT_EQ(field.asString(), QStringLiteral("N"));

    // A field that belongs to no dataset has no row to write to, and refuses as well.
    db::Field loose({QStringLiteral("X"), FieldType::Integer});
    EXPECT_THROW(loose.setAsInteger(1), rtl::EDatabaseError);
}

TEST_F(FieldTest, StructureCannotChangeWhileTheDataSetIsOpen)
{
    db::Field& field = insertInto({QStringLiteral("NOM_EMPL"), FieldType::String, 25});
    // Name, type and size describe the stored rows, so they are fixed while the table is open. The
    // display label affects only what is shown and may change.
    EXPECT_THROW(field.setSize(10), rtl::EDatabaseError);
    EXPECT_THROW(field.setFieldName(QStringLiteral("OTRO")), rtl::EDatabaseError);
    EXPECT_THROW(field.setDataType(FieldType::Integer), rtl::EDatabaseError);
    field.setDisplayLabel(QStringLiteral("Nombres"));
    EXPECT_EQ(field.displayLabel(), QStringLiteral("Nombres"));
    EXPECT_EQ(field.size(), 25);
}

// The contracts' company name comes from the form's company dataset, which
// belongs to another object and exists only later.
class LookupFieldTest : public dbtest::DbTest {
protected:
    // Builds the contracts with fields made by hand and attached to the dataset before it is
    // created, instead of from a list of definitions. The lookup field is set up without its
    // dataset, as the companies do not exist yet.
    void SetUp() override
    {
        m_contracts = new db::ClientDataSet(&m_dataModule);
        m_contracts->setObjectName(QStringLiteral("QryNmPvaca"));
        auto* code =
            new db::Field({QStringLiteral("cod_empr"), FieldType::SmallInt}, &m_dataModule);
        code->setDataSet(m_contracts);
        m_name =
            new db::Field({QStringLiteral("DtfNmbEmpresa"), FieldType::String, 10}, &m_dataModule);
        // In order: the key field in this dataset, the dataset to search, the key field there, and
        // the field whose value is taken.
        m_name->setLookup(QStringLiteral("cod_empr"), nullptr, QStringLiteral("COD_EMPR"),
                          QStringLiteral("INI_EMPR"));
        m_name->setDataSet(m_contracts);
        m_contracts->createDataSet();
        // Companies 1 and 2 will be found later; 9 has no match, to show what a failed lookup
        // gives.
        for (int company : {1, 2, 9}) {
            m_contracts->append();
            code->setAsInteger(company);
            m_contracts->post();
        }
    }

    // Called by the tests themselves, so that one of them can look at the contracts before the
    // companies exist.
    void makeCompanies()
    {
        m_companies = std::make_unique<db::ClientDataSet>(&m_form);
        m_companies->setObjectName(QStringLiteral("CdsGnEmpre"));
        m_companies->setFieldDefs({{QStringLiteral("COD_EMPR"), FieldType::SmallInt},
                                   {QStringLiteral("INI_EMPR"), FieldType::FixedChar, 20}});
        m_companies->createDataSet();
        // The second name has 23 characters and is cut twice: to 20 when stored in INI_EMPR, then
        // to 10 by the lookup field, which leaves "COMERCIALI".
        const std::pair<int, const char16_t*> rows[] = {{1, u"MORVAT"},
                                                        {2, u"COMERCIALIZADORA ANDINA"}};
        for (const auto& [code, name] : rows) {
            m_companies->append();
            m_companies->fieldByName(QStringLiteral("COD_EMPR"))->setAsInteger(code);
            m_companies->fieldByName(QStringLiteral("INI_EMPR"))
                ->setAsString(QString::fromUtf16(name));
            m_companies->post();
        }
        // Puts the cursor on row 0, which the tests take as their starting position.
        m_companies->first();
    }

    QObject m_dataModule;
    QObject m_form;
    db::ClientDataSet* m_contracts = nullptr;
    db::Field* m_name = nullptr;
    // Also a child of m_form, so it has to be declared after it: members are destroyed in reverse
    // order, and the table must go and leave its parent's list before the parent deletes its
    // children. The other way round it would be deleted twice.
    std::unique_ptr<db::ClientDataSet> m_companies;
};

TEST_F(LookupFieldTest, ValueComesFromTheLookupDataSetCutToTheFieldsWidth)
{
    // With no lookup dataset set, the field reads as empty text and raises no error.
    EXPECT_EQ(dbtest::column(*m_contracts, QStringLiteral("DtfNmbEmpresa")),
              QStringList({QString(), QString(), QString()}));
    makeCompanies();
    m_name->setLookupDataSet(m_companies.get());
    EXPECT_EQ(dbtest::column(*m_contracts, QStringLiteral("DtfNmbEmpresa")),
              QStringList({QStringLiteral("MORVAT"), QStringLiteral("COMERCIALI"), QString()}));
    // Three lookups were made in the companies, and none moved their cursor.
    EXPECT_EQ(m_companies->currentPosition(), 0);
    // Reads row 1 directly while the listing has left the contracts' cursor on the last row.
    EXPECT_EQ(m_name->asStringAt(1), QStringLiteral("COMERCIALI"));
    EXPECT_THROW(m_name->setAsString(QStringLiteral("X")), rtl::EDatabaseError);

    // A closed lookup dataset is treated like a missing one: the value is empty.
    m_companies->close();
    EXPECT_EQ(m_name->asStringAt(0), QString());
    m_companies->open();
    // Once the companies are destroyed the field must let go of them by itself, so that it is not
    // left with a dangling pointer.
    m_companies.reset();
    EXPECT_EQ(m_name->lookupDataSet(), nullptr);
    EXPECT_EQ(m_name->asStringAt(0), QString());
}

TEST_F(LookupFieldTest, LocateAndLookupFindByOneOrSeveralFields)
{
    makeCompanies();
    EXPECT_TRUE(m_companies->locate(QStringLiteral("cod_empr"), rtl::Variant(2)));
    EXPECT_EQ(m_companies->currentPosition(), 1);
    // A search that finds nothing returns false and leaves the cursor on the row it had.
    EXPECT_FALSE(m_companies->locate(QStringLiteral("COD_EMPR"), rtl::Variant(5)));
    EXPECT_EQ(m_companies->currentPosition(), 1);

    // The bounds are inclusive, so this array has two elements, one for each field in the list.
    // The names are separated by semicolons and matched to the values by position.
    rtl::Variant both = rtl::Variant::Array(0, 1);
    both.setAt(0, rtl::Variant(1));
    both.setAt(1, rtl::Variant(QStringLiteral("MORVAT")));
    EXPECT_TRUE(m_companies->locate(QStringLiteral("COD_EMPR;INI_EMPR"), both));
    EXPECT_EQ(m_companies->currentPosition(), 0);
    // Moves away from row 0 first, so that the lookup of company 1 shows it can read that row
    // without going to it.
    m_companies->last();
    EXPECT_EQ(m_companies->lookup(QStringLiteral("COD_EMPR"), rtl::Variant(1),
                                  QStringLiteral("INI_EMPR")),
              rtl::Variant(QStringLiteral("MORVAT")));
    EXPECT_EQ(m_companies->currentPosition(), 1);
    EXPECT_TRUE(
        m_companies->lookup(QStringLiteral("COD_EMPR"), rtl::Variant(3), QStringLiteral("INI_EMPR"))
            .isNull());
    // Two fields with a single value is an error, and the message gives both counts.
    expectThrowContaining<rtl::EDatabaseError>(
        [&] { m_companies->locate(QStringLiteral("COD_EMPR;INI_EMPR"), rtl::Variant(1)); },
        {QStringLiteral("2"), QStringLiteral("1")});
    expectThrowContaining<rtl::EDatabaseError>(
        [&] { m_companies->locate(QStringLiteral("NIT_EMPR"), rtl::Variant(1)); },
        {QStringLiteral("Campo 'NIT_EMPR' no encontrado en CdsGnEmpre")});
}

}  // namespace
