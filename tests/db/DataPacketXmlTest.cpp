/*
 * Checks the XML form of a data packet from both sides: what is written must read back exactly,
 * and what is wrong must be refused with a message that says why. For the round trip, a list of
 * column definitions with sample values is laid out as one packet, saved, loaded and compared cell
 * by cell. The refusals start either from a packet that cannot be saved or from XML text assembled
 * by hand. They all expect the database exception and look for fragments of its message, so a
 * change of wording in the reader or writer shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DbTestSupport.h"
#include "db/DataPacketXml.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace {

using db::DataPacket;
using db::FieldType;
using dbtest::expectThrowContaining;

// A column definition with the values to send through it.
struct TypeCase {
    db::FieldDef def;
    // The variant type must be the one the reader gives back for the field type, such as short for
    // SmallInt, because the round trip compares types as well as values.
    std::vector<rtl::Variant> values;
};

// The values sit at the edges of each type: integer limits, an infinity, fractions with no exact
// binary form, a date before the epoch, empty text and an empty blob. The texts hold markup, line
// breaks, a tab, trailing blanks and characters XML cannot carry as they are. The last two column
// names are awkward on purpose: one has a space, which an XML attribute name may not have, and the
// other is the name of the row attribute that lists the nulls.
std::vector<TypeCase> typeCases()
{
    // The 123 milliseconds show whether the saved form keeps more than whole seconds.
    const rtl::DateTime moment = rtl::EncodeDate(2019, 7, 1) + rtl::EncodeTime(8, 30, 15, 123);
    // All 256 byte values, including zero and sequences that are not valid UTF-8, so a blob
    // handled as text would not survive.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(static_cast<char>(i));
    // Half of a surrogate pair followed by a plain letter. It is a legal QString but not a Unicode
    // character, so it has no proper UTF-8 form.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
    return {
        {{QStringLiteral("TXT"), FieldType::String, 40, true},
         {rtl::Variant(QStringLiteral("Año <b> & \"c\" 'd'")), rtl::Variant(QString()),
          rtl::Variant(QStringLiteral("línea 1\r\nlínea 2\tfin ")),
          rtl::Variant(QStringLiteral("\x01 control")), rtl::Variant(lone),
          rtl::Variant(QStringLiteral("emoji 😀"))}},
        {{QStringLiteral("FIJO"), FieldType::FixedChar, 1}, {rtl::Variant(QStringLiteral("S"))}},
        {{QStringLiteral("MEMO"), FieldType::Memo}, {rtl::Variant(QString(5000, u'm'))}},
        {{QStringLiteral("CORTO"), FieldType::SmallInt},
         {rtl::Variant(short(-32768)), rtl::Variant(short(32767)), rtl::Variant(short(0))}},
        {{QStringLiteral("BYTE"), FieldType::Byte},
         {rtl::Variant(static_cast<unsigned char>(255))}},
        {{QStringLiteral("ENTERO"), FieldType::Integer},
         {rtl::Variant(std::numeric_limits<int>::min()), rtl::Variant(70000)}},
        {{QStringLiteral("LARGO"), FieldType::LargeInt},
         {rtl::Variant(std::numeric_limits<long long>::min()),
          rtl::Variant(std::numeric_limits<long long>::max())}},
        {{QStringLiteral("REAL"), FieldType::Float},
         {rtl::Variant(0.1), rtl::Variant(1e-300), rtl::Variant(-1234567.891),
          rtl::Variant(1.0 / 3.0), rtl::Variant(std::numeric_limits<double>::infinity())}},
        {{QStringLiteral("SIMPLE"), FieldType::Single}, {rtl::Variant(0.1f)}},
        {{QStringLiteral("MONEDA"), FieldType::Currency}, {rtl::Variant::FromCurrency(1234.5678)}},
        {{QStringLiteral("FECHA"), FieldType::DateTime},
         {rtl::Variant::FromDate(moment), rtl::Variant::FromDate(-1.25)}},
        {{QStringLiteral("DIA"), FieldType::Date},
         {rtl::Variant::FromDate(rtl::EncodeDate(1, 1, 1))}},
        {{QStringLiteral("BOOL"), FieldType::Boolean}, {rtl::Variant(true), rtl::Variant(false)}},
        {{QStringLiteral("BLOB"), FieldType::Blob},
         {rtl::Variant(allBytes), rtl::Variant(QByteArray())}},
        {{QStringLiteral("Nombre raro"), FieldType::String, 5},
         {rtl::Variant(QStringLiteral("x"))}},
        {{QStringLiteral("_null"), FieldType::String, 5}, {rtl::Variant(QStringLiteral("y"))}},
    };
}

// One column per case; column i of row r holds value r of case i, or Null
// past its values, so every row mixes values and nulls.
DataPacket packetOf(const std::vector<TypeCase>& cases)
{
    DataPacket packet;
    std::size_t rows = 0;
    for (const auto& c : cases) {
        packet.fields.append(c.def);
        // The extra row gives even the longest column a null. TXT has six values, so the packet
        // has seven rows and the last one is null throughout.
        rows = std::max(rows, c.values.size() + 1);
    }
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<rtl::Variant> row;
        for (const auto& c : cases)
            row.push_back(r < c.values.size() ? c.values[r] : rtl::Variant::Null());
        packet.rows.push_back(std::move(row));
    }
    return packet;
}

TEST(DataPacketXmlTest, RoundTripIsExactForEveryTypeAndNull)
{
    const auto cases = typeCases();
    const DataPacket packet = packetOf(cases);
    const DataPacket back = db::dataPacketFromXml(db::dataPacketToXml(packet));
    // These two stop the test on a mismatch, because the loops below index both packets with the
    // sizes of the first.
    ASSERT_EQ(back.fields, packet.fields);
    ASSERT_EQ(back.rows.size(), packet.rows.size());
    for (std::size_t r = 0; r < packet.rows.size(); ++r) {
        for (std::size_t c = 0; c < cases.size(); ++c) {
            SCOPED_TRACE(cases[c].def.name.toStdString() + " row " + std::to_string(r));
            const rtl::Variant& expected = packet.rows[r][c];
            const rtl::Variant& actual = back.rows[r][c];
            // Checked apart from the value, so that a number coming back equal but as another
            // variant type still fails.
            EXPECT_EQ(actual.type(), expected.type());
            EXPECT_TRUE(actual == expected);
            if (expected.isText()) {
                EXPECT_EQ(actual.toString(), expected.toString());
            }
            // Compared exactly and not within a tolerance: 0.1 and 1/3 must be saved with enough
            // digits to give back the same double.
            if (expected.isFloat() || expected.type() == rtl::VarType::Date) {
                EXPECT_EQ(actual.toDouble(), expected.toDouble());
            }
        }
    }
}

TEST(DataPacketXmlTest, EmptyPacketAndEmptyTextStayDistinctFromNull)
{
    DataPacket packet;
    packet.fields = {{QStringLiteral("A"), FieldType::String, 5}};
    // Empty text, an explicit Null and a default-made Variant. The first must come back as text,
    // the other two as null.
    packet.rows = {{rtl::Variant(QString())}, {rtl::Variant::Null()}, {rtl::Variant()}};
    const DataPacket back = db::dataPacketFromXml(db::dataPacketToXml(packet));
    ASSERT_EQ(back.rows.size(), 3u);
    EXPECT_TRUE(back.rows[0][0].isText());
    EXPECT_TRUE(back.rows[1][0].isNull());
    EXPECT_TRUE(back.rows[2][0].isNull());

    // A packet with no columns and no rows is valid too, and must not be confused with a damaged
    // one.
    const DataPacket none = db::dataPacketFromXml(db::dataPacketToXml(DataPacket{}));
    EXPECT_TRUE(none.fields.isEmpty());
    EXPECT_TRUE(none.rows.empty());
}

TEST(DataPacketXmlTest, ColumnsThatCannotBeSavedAreRefused)
{
    DataPacket packet;
    packet.fields = {{QStringLiteral("V"), FieldType::Variant}};
    // There are no rows yet, so the column type alone is enough for the refusal.
    expectThrowContaining<rtl::EDatabaseError>([&] { db::dataPacketToXml(packet); },
                                               {QStringLiteral("'V'"), QStringLiteral("variant")});
    packet.fields = {{QStringLiteral("N"), FieldType::Integer}};
    // The text does not convert to an integer. The message counts rows from one, so index 0 is
    // reported as 'fila 1'.
    packet.rows = {{rtl::Variant(QStringLiteral("abc"))}};
    expectThrowContaining<rtl::EDatabaseError>([&] { db::dataPacketToXml(packet); },
                                               {QStringLiteral("'N'"), QStringLiteral("fila 1")});
}

// Puts the two fragments into an otherwise valid packet. They go in unescaped, so a case can
// supply broken elements or stray text as well as wrong values.
QByteArray packetXml(const char* fields, const char* rows)
{
    return QByteArray("<?xml version=\"1.0\"?>\n<dataPacket version=\"1\"><fields>") + fields +
           "</fields><rows>" + rows + "</rows></dataPacket>";
}

// Pairs an XML text with a fragment that its error message must contain; the name appears in the
// trace of a failure.
struct MalformedCase {
    const char* name;
    QByteArray xml;
    const char16_t* reason;
};

TEST(DataPacketXmlTest, MalformedPacketRaisesNamingWhatIsWrong)
{
    // Here name is the column's own name and attr is the attribute that holds its value in each
    // row element, so a row for this field reads N="1".
    const char* intField = "<field name=\"N\" attr=\"N\" type=\"smallint\"/>";
    const char* blobField = "<field name=\"B\" attr=\"B\" type=\"blob\"/>";
    // Each case breaks one rule. A column left out of a row is an error and not a null: a null has
    // to be listed in _null, and must then have no value. 70000 is well-formed but does not fit a
    // smallint. Two columns may not share an attr even when their names differ, as M and N do
    // here, since a row could not tell their values apart. Where the XML itself is broken, the
    // message gives the line.
    const MalformedCase cases[] = {
        {"empty", "", u"Paquete de datos no válido"},
        {"other root", "<x/>", u"se esperaba el elemento 'dataPacket'"},
        {"version", "<dataPacket version=\"2\"/>", u"versión '2'"},
        {"not well formed", "<dataPacket version=\"1\"><fields></dataPacket>", u"línea"},
        {"unknown type", packetXml("<field name=\"N\" attr=\"N\" type=\"decimalx\"/>", ""),
         u"tipo 'decimalx' desconocido"},
        {"no name", packetXml("<field attr=\"N\" type=\"string\"/>", ""),
         u"falta el atributo 'name'"},
        {"bad size", packetXml("<field name=\"N\" attr=\"N\" type=\"string\" size=\"-3\"/>", ""),
         u"tamaño '-3'"},
        {"duplicate attr",
         packetXml("<field name=\"N\" attr=\"N\" type=\"string\"/>"
                   "<field name=\"M\" attr=\"N\" type=\"string\"/>",
                   ""),
         u"atributo de columna 'N'"},
        {"bad flag",
         packetXml("<field name=\"N\" attr=\"N\" type=\"string\" required=\"si\"/>", ""), u"'si'"},
        {"not a number", packetXml(intField, "<row N=\"abc\"/>"),
         u"valor 'abc' no válido para el campo 'N'"},
        {"out of range", packetXml(intField, "<row N=\"70000\"/>"), u"70000"},
        {"missing value", packetXml(intField, "<row/>"), u"falta el valor del campo 'N'"},
        {"null with value", packetXml(intField, "<row N=\"1\" _null=\"N\"/>"),
         u"es nulo y tiene valor"},
        {"unknown column", packetXml(intField, "<row N=\"1\" ZZ=\"2\"/>"),
         u"columna desconocida 'ZZ'"},
        {"unknown null", packetXml(intField, "<row N=\"1\" _null=\"QQ\"/>"), u"'QQ'"},
        {"bad base64", packetXml(blobField, "<row B=\"@@@\"/>"), u"'@@@'"},
        {"bad boolean",
         packetXml("<field name=\"L\" attr=\"L\" type=\"boolean\"/>", "<row L=\"yes\"/>"),
         u"'yes'"},
        {"b64 on a number", packetXml(intField, "<row N=\"1\" _b64=\"N\"/>"), u"_b64"},
        {"stray element", packetXml(intField, "<row N=\"1\"><x/></row>"), u"'x'"},
        {"stray text", packetXml(intField, "hola<row N=\"1\"/>"), u"texto inesperado 'hola'"},
        {"after the packet", packetXml(intField, "") + "<more/>", u"línea"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both parts are required: the common opening that says the packet is bad, and the detail
        // for this case.
        expectThrowContaining<rtl::EDatabaseError>(
            [&] { db::dataPacketFromXml(c.xml); },
            {QStringLiteral("Paquete de datos no válido"), QString::fromUtf16(c.reason)});
    }
}

}  // namespace
