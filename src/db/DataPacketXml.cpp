/*
 * Turns a DataPacket into XML text and back. The writing half fixes one list of attribute names,
 * then writes the column structure and the rows with it, so both agree on which attribute belongs
 * to which column. The reading half is a single forward pass over the stream by a Reader: the
 * columns have to come first, because they fill the attribute names and converters with which each
 * row is decoded. Format errors on both sides go through fail(), which raises EDatabaseError, and
 * the reader adds the line where it stands.
 */
#include "db/DataPacketXml.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

#include "db/Field.h"
#include "db/Messages.h"
#include "rtl/Exception.h"

namespace db {

namespace {

constexpr auto kVersion = u"1";
constexpr auto kNullAttribute = u"_null";
constexpr auto kBase64Attribute = u"_b64";

// Marked noreturn so that functions with a result can end in a failure without a dummy return.
[[noreturn]] void fail(const QString& reason)
{
    throw rtl::EDatabaseError(messages::invalidPacket(reason));
}

// Asked by the writer and the reader alike, so a type that is refused when saving is refused when
// loading too.
bool canSave(FieldType type)
{
    return type != FieldType::Unknown && type != FieldType::Variant;
}

// Attribute names of the columns: the field name when it is a plain name,
// else "_" and the position. Plain names start with a letter, so they never
// meet the reserved "_null", "_b64" or a positional name.
QStringList attributeNames(const QList<FieldDef>& fields)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    QStringList names;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& name = fields[i].name;
        // The comparison is case sensitive, as XML attribute names are, so "Id" and "ID" can stand
        // side by side. A repeated name loses its claim: columns "ID", "Total %" and "ID" get
        // "ID", "_2" and "_3".
        const bool usable = plain.match(name).hasMatch() && !names.contains(name);
        names.append(usable ? name : QStringLiteral("_%1").arg(i + 1));
    }
    return names;
}

// Characters XML 1.0 can carry, with surrogates only in valid pairs.
bool xmlSafe(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A high surrogate counts only together with the low one after it, and the pair is stepped
        // over as one character. A low surrogate met on its own falls through to the range test
        // below, whose two ranges leave out D800 to DFFF.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
            continue;
        }
        const bool valid = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                           (c >= 0xE000 && c <= 0xFFFD);
        if (!valid)
            return false;
    }
    return true;
}

// The low byte goes first whatever the byte order of the machine, so packets can move between
// machines. The single character U+0001 becomes the bytes 01 00, which encode() then writes as
// "AQA=".
QByteArray utf16Bytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// The casts to unsigned char keep a byte above 7F from being sign-extended over the other half of
// the unit. An odd last byte would be dropped here, which is why decode() refuses odd lengths
// first.
QString fromUtf16Bytes(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8))));
    return text;
}

// The shortest form that reads back to the same double: 0.1 is written "0.1", not with the digits
// of its binary approximation. QString::number ignores the system locale, so the decimal sign is a
// point everywhere.
QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// ---- writing

struct Encoded {
    QString text;
    // Set only for texts that XML cannot carry. Blobs are base64 by their type and need no mark.
    bool base64 = false;
};

// Gives the attribute text for a value that is neither Null nor Empty; writeRow() has set those
// aside. The Variant conversions may raise when the value does not fit the column, and writeRow()
// adds the field and row to that message.
Encoded encode(FieldType type, const rtl::Variant& value)
{
    if (isTextType(type)) {
        const QString text = value.toString();
        if (xmlSafe(text))
            return {text};
        return {QString::fromLatin1(utf16Bytes(text).toBase64()), true};
    }
    if (isIntegerType(type))
        return {QString::number(value.toInt64())};
    if (isFloatType(type) || isDateType(type))
        return {numberText(isDateType(type) ? value.toDate() : value.toDouble())};
    if (type == FieldType::Boolean)
        return {boolText(value.toBool())};
    // Types that none of the tests above took are written as their bytes in base64, without the
    // mark that would list them in "_b64".
    return {QString::fromLatin1(value.toByteArray().toBase64())};
}

// Runs before any row is written, so a column that cannot be saved stops the export at once, even
// when the packet has no rows.
void writeFields(QXmlStreamWriter& xml, const QList<FieldDef>& fields, const QStringList& attrs)
{
    xml.writeStartElement(QStringLiteral("fields"));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const FieldDef& def = fields[i];
        if (!canSave(def.type))
            fail(QStringLiteral("el campo '%1' es de tipo '%2', que no se puede guardar")
                     .arg(def.name, fieldTypeName(def.type)));
        xml.writeEmptyElement(QStringLiteral("field"));
        xml.writeAttribute(QStringLiteral("name"), def.name);
        xml.writeAttribute(QStringLiteral("attr"), attrs[i]);
        xml.writeAttribute(QStringLiteral("type"), fieldTypeName(def.type));
        xml.writeAttribute(QStringLiteral("size"), QString::number(def.size));
        xml.writeAttribute(QStringLiteral("required"), boolText(def.required));
        xml.writeAttribute(QStringLiteral("readOnly"), boolText(def.readOnly));
    }
    xml.writeEndElement();
}

// Writes one row as an empty element whose attributes are its values. Null columns and base64
// texts are collected on the way and listed at the end, since they are known only after the last
// column.
void writeRow(QXmlStreamWriter& xml, const DataPacket& packet, const QStringList& attrs,
              std::size_t index)
{
    const PacketRows::ConstRow row = packet.rows[index];
    QStringList nulls;
    QStringList base64;
    xml.writeEmptyElement(QStringLiteral("row"));
    for (qsizetype c = 0; c < packet.fields.size(); ++c) {
        const auto column = static_cast<std::size_t>(c);
        // The size test comes first because a row may be shorter than the column list; its missing
        // cells are saved as null.
        if (column >= row.size() || row[column].isEmptyOrNull()) {
            nulls.append(attrs[c]);
            continue;
        }
        const FieldDef& def = packet.fields[c];
        Encoded encoded;
        try {
            encoded = encode(def.type, row[column]);
        } catch (const rtl::Exception& error) {
            // Rows are counted from 1 in the message, so index 0 is reported as row 1.
            fail(QStringLiteral("el valor del campo '%1' en la fila %2 no es de su tipo: %3")
                     .arg(def.name)
                     .arg(index + 1)
                     .arg(error.message()));
        }
        xml.writeAttribute(attrs[c], encoded.text);
        if (encoded.base64)
            base64.append(attrs[c]);
    }
    // A blank can separate the names because neither plain nor positional names contain one.
    // Without null columns the attribute is left out, which the reader takes as an empty list.
    if (!nulls.isEmpty())
        xml.writeAttribute(QString::fromUtf16(kNullAttribute), nulls.join(u' '));
    if (!base64.isEmpty())
        xml.writeAttribute(QString::fromUtf16(kBase64Attribute), base64.join(u' '));
}

// ---- reading

class Reader {
public:
    // A Reader serves for one read(): the stream only moves forward and the finished packet is
    // moved out of it.
    explicit Reader(const QByteArray& xml) : m_xml(xml) {}

    // Walks the packet in its fixed order: the root with its version, then "fields", then "rows".
    // The results of nextElement() can be ignored here, because the name and version checks and
    // expectElement() examine the token it stopped at.
    DataPacket read()
    {
        nextElement();
        if (m_xml.name() != u"dataPacket")
            failHere(QStringLiteral("se esperaba el elemento 'dataPacket' y se encontró '%1'")
                         .arg(m_xml.name()));
        const QString version = m_xml.attributes().value(QStringLiteral("version")).toString();
        if (version != QString::fromUtf16(kVersion))
            failHere(QStringLiteral("versión '%1' desconocida").arg(version));
        nextElement();
        expectElement(u"fields");
        readFields();
        nextElement();
        expectElement(u"rows");
        readRows();
        // Reads on to the end of the document so that an extra element, or broken XML after the
        // rows, is reported instead of passing unnoticed.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                failHere(QStringLiteral("elemento '%1' inesperado").arg(m_xml.name()));
        }
        // An error of the stream reader also makes atEnd() true, so leaving the loop does not yet
        // mean that the document was well formed.
        checkReader();
        return std::move(m_packet);
    }

private:
    [[noreturn]] void failHere(const QString& reason) const
    {
        fail(QStringLiteral("%1 (línea %2)").arg(reason).arg(m_xml.lineNumber()));
    }

    // Raises the stream reader's own error, if it has one, with line and column.
    void checkReader() const
    {
        if (m_xml.hasError())
            fail(QStringLiteral("%1 (línea %2, columna %3)")
                     .arg(m_xml.errorString())
                     .arg(m_xml.lineNumber())
                     .arg(m_xml.columnNumber()));
    }

    // Moves to the next start element; false at the end of the current one.
    bool nextElement()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
            // For an element without children this consumes its end tag, which is how readFields()
            // and readRows() close each "field" and "row" before looking for the next.
            if (m_xml.isEndElement())
                return false;
            // Line breaks and indentation between elements are skipped; other text has no place in
            // the format.
            if (m_xml.isCharacters() && !m_xml.isWhitespace())
                failHere(QStringLiteral("texto inesperado '%1'").arg(m_xml.text().trimmed()));
        }
        // A syntax error is reported first, with its own description; the general message is for
        // input that simply ran out.
        checkReader();
        failHere(QStringLiteral("el paquete termina antes de tiempo"));
    }

    void expectElement(const char16_t* name)
    {
        // Looks at the current token without moving. Testing for a start element also catches the
        // case where nextElement() stopped at the end of the parent.
        if (!m_xml.isStartElement() || m_xml.name() != QString::fromUtf16(name))
            failHere(QStringLiteral("se esperaba el elemento '%1'").arg(QString::fromUtf16(name)));
    }

    // An optional attribute that is absent reads as empty text, the same as one written empty.
    // Being required only means being present, so callers that need content test for it
    // themselves.
    QString attribute(const char16_t* name, bool required) const
    {
        const QXmlStreamAttributes attrs = m_xml.attributes();
        if (!attrs.hasAttribute(QString::fromUtf16(name))) {
            if (required)
                failHere(QStringLiteral("falta el atributo '%1'").arg(QString::fromUtf16(name)));
            return {};
        }
        return attrs.value(QString::fromUtf16(name)).toString();
    }

    // Absent or empty counts as false; spellings other than "true" and "false", such as "1" or
    // "True", are refused.
    bool flag(const char16_t* name) const
    {
        const QString text = attribute(name, false);
        if (text.isEmpty() || text == u"false")
            return false;
        if (text == u"true")
            return true;
        failHere(QStringLiteral("el atributo '%1' debe ser true o false y es '%2'")
                     .arg(QString::fromUtf16(name), text));
    }

    // Fills m_attrs, m_packet.fields and m_converters together, one entry per column. The rows are
    // decoded by that common index, so the three must stay the same length and in the same order.
    void readFields()
    {
        while (nextElement()) {
            expectElement(u"field");
            FieldDef def;
            def.name = attribute(u"name", true);
            if (def.name.isEmpty())
                failHere(QStringLiteral("un campo no tiene nombre"));
            const QString typeName = attribute(u"type", true);
            if (!fieldTypeFromName(typeName, def.type) || !canSave(def.type))
                failHere(QStringLiteral("tipo '%1' desconocido en el campo '%2'")
                             .arg(typeName, def.name));
            // Starts as true because toInt() does not run when the size is missing, in which case
            // the size is 0.
            bool ok = true;
            const QString size = attribute(u"size", false);
            def.size = size.isEmpty() ? 0 : size.toInt(&ok);
            if (!ok || def.size < 0)
                failHere(
                    QStringLiteral("tamaño '%1' no válido en el campo '%2'").arg(size, def.name));
            def.required = flag(u"required");
            def.readOnly = flag(u"readOnly");
            const QString attr = attribute(u"attr", true);
            // The name may differ from what the writer would choose, but it must be unique and
            // must not be one of the two reserved ones, or a row's attributes could not be told
            // apart.
            if (attr.isEmpty() || attr == u"_null" || attr == u"_b64" || m_attrs.contains(attr))
                failHere(QStringLiteral("atributo de columna '%1' no válido en el campo '%2'")
                             .arg(attr, def.name));
            m_attrs.append(attr);
            m_packet.fields.append(def);
            m_converters.push_back(std::make_unique<Field>(def));
            if (nextElement())
                failHere(QStringLiteral("elemento '%1' inesperado").arg(m_xml.name()));
        }
    }

    // The column names listed in "_null" or "_b64", as a set, so repeating one does no harm. A
    // name that is no column raises.
    QSet<QString> listAttribute(const char16_t* name) const
    {
        QSet<QString> set;
        for (const QString& attr : attribute(name, false).split(u' ', Qt::SkipEmptyParts)) {
            if (!m_attrs.contains(attr))
                failHere(QStringLiteral("'%1' lista la columna desconocida '%2'")
                             .arg(QString::fromUtf16(name), attr));
            set.insert(attr);
        }
        return set;
    }

    void readRows()
    {
        while (nextElement()) {
            expectElement(u"row");
            readRow();
            if (nextElement())
                failHere(QStringLiteral("elemento '%1' inesperado").arg(m_xml.name()));
        }
    }

    void readRow()
    {
        const QXmlStreamAttributes attrs = m_xml.attributes();
        // Unknown names are looked for before the values, so a misspelled attribute is reported as
        // such and not as a missing value.
        for (const QXmlStreamAttribute& attr : attrs) {
            const QString name = attr.name().toString();
            if (name != QString::fromUtf16(kNullAttribute) &&
                name != QString::fromUtf16(kBase64Attribute) && !m_attrs.contains(name))
                failHere(QStringLiteral("columna desconocida '%1'").arg(name));
        }
        const QSet<QString> nulls = listAttribute(kNullAttribute);
        const QSet<QString> base64 = listAttribute(kBase64Attribute);
        std::vector<rtl::Variant> row;
        row.reserve(static_cast<std::size_t>(m_attrs.size()));
        // Goes by column and not by attribute, so the order of the attributes in the XML does not
        // matter. Each column must either have a value or be listed as null, not both: with
        // columns A and B, A="1" _null="B" gives 1 and Null, while A="1" alone fails for B.
        for (qsizetype c = 0; c < m_attrs.size(); ++c) {
            const QString& attr = m_attrs[c];
            const FieldDef& def = m_packet.fields[c];
            const bool present = attrs.hasAttribute(attr);
            if (nulls.contains(attr)) {
                if (present)
                    failHere(QStringLiteral("el campo '%1' es nulo y tiene valor").arg(def.name));
                row.push_back(rtl::Variant::Null());
                continue;
            }
            if (!present)
                failHere(QStringLiteral("falta el valor del campo '%1'").arg(def.name));
            row.push_back(decode(c, attrs.value(attr).toString(), base64.contains(attr)));
        }
        m_packet.rows.push_back(std::move(row));
    }

    // The reverse of encode(): picks the reading by the column's type and raises, with the line,
    // on text that type cannot hold.
    rtl::Variant decode(qsizetype column, const QString& text, bool base64) const
    {
        const FieldDef& def = m_packet.fields[column];
        const auto invalid = [&] {
            failHere(QStringLiteral("valor '%1' no válido para el campo '%2' de tipo '%3'")
                         .arg(text, def.name, fieldTypeName(def.type)));
        };
        if (base64 && !isTextType(def.type))
            failHere(QStringLiteral("el campo '%1' no es un texto y figura en _b64").arg(def.name));
        // Strict decoding: a character outside the base64 alphabet raises instead of being
        // skipped.
        const auto decodeBase64 = [&] {
            const auto result = QByteArray::fromBase64Encoding(
                text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!result)
                invalid();
            return *result;
        };
        if (isTextType(def.type)) {
            // Texts are returned as they are, without comparing them with the column's size.
            if (!base64)
                return text;
            const QByteArray bytes = decodeBase64();
            // Each UTF-16 unit takes two bytes, so an odd count cannot have come from a text.
            if (bytes.size() % 2 != 0)
                invalid();
            return fromUtf16Bytes(bytes);
        }
        if (def.type == FieldType::Blob)
            return decodeBase64();
        if (def.type == FieldType::Boolean) {
            if (text != u"true" && text != u"false")
                invalid();
            return text == u"true";
        }
        bool ok = false;
        rtl::Variant value;
        if (isIntegerType(def.type)) {
            // A number beyond 64 bits leaves ok false and is refused below, not cut to fit.
            value = static_cast<long long>(text.toLongLong(&ok));
        } else {
            const double number = text.toDouble(&ok);
            value = isDateType(def.type) ? rtl::Variant::FromDate(number) : rtl::Variant(number);
        }
        if (!ok)
            invalid();
        // The number was read in the widest form; toStored() now narrows it to the column's kind
        // and raises if it is out of range. Catching that here adds the line.
        try {
            return m_converters[static_cast<std::size_t>(column)]->toStored(value);
        } catch (const rtl::Exception& error) {
            failHere(error.message());
        }
    }

    QXmlStreamReader m_xml;
    DataPacket m_packet;
    // The attribute name of each column, at the same index as in m_packet.fields.
    QStringList m_attrs;
    // One field per column turns a decoded number into the column's kind,
    // with its range check.
    std::vector<std::unique_ptr<Field>> m_converters;
};

}  // namespace

QByteArray dataPacketToXml(const DataPacket& packet)
{
    // Worked out once and passed to both writers, so the "attr" given for a column is the one its
    // rows use.
    const QStringList attrs = attributeNames(packet.fields);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("dataPacket"));
    xml.writeAttribute(QStringLiteral("version"), QString::fromUtf16(kVersion));
    writeFields(xml, packet.fields, attrs);
    xml.writeStartElement(QStringLiteral("rows"));
    for (std::size_t i = 0; i < packet.rows.size(); ++i)
        writeRow(xml, packet, attrs, i);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

DataPacket dataPacketFromXml(const QByteArray& xml)
{
    // The temporary Reader takes all parsing state with it, also when it raises halfway.
    return Reader(xml).read();
}

}  // namespace db
