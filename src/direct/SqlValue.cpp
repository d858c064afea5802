/*
 * Converts the values a Qt SQL driver returns into Variants, and Variants into the QVariants bound
 * to parameters. Reading picks a helper by the requested field type; when none is given,
 * fieldTypeOf finds one from the value's Qt type and the same path is taken. The integer, date and
 * boolean helpers fall back on numberOf, which raises the error for a value that has no readable
 * form. Writing settles the field type first, since a null needs it as much as a value does. No
 * state is kept between calls.
 */
#include "direct/SqlValue.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>

#include "direct/Messages.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace direct {
namespace {

using db::FieldType;
using rtl::VarType;

bool isNumberType(QMetaType type)
{
    const FieldType field = fieldTypeOf(type);
    return db::isIntegerType(field) || field == FieldType::Single || field == FieldType::Float;
}

[[noreturn]] void notReadable(const QVariant& value, FieldType type)
{
    throw rtl::EConvertError(messages::valueNotReadable(value.toString(), db::fieldTypeName(type)));
}

// Drivers write numbers in the C locale, whatever the user's settings.
double numberOf(const QVariant& value, FieldType type)
{
    const int id = value.metaType().id();
    if (id == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isNumberType(value.metaType()))
        return value.toDouble();
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    notReadable(value, type);
}

rtl::Variant integerOf(const QVariant& value, FieldType type)
{
    const int id = value.metaType().id();
    rtl::Variant whole;
    // Kept unsigned: read as a signed 64-bit number, 18446744073709551615 would become -1.
    if (id == QMetaType::ULongLong || id == QMetaType::ULong)
        whole = rtl::Variant(value.toULongLong());
    else if (db::isIntegerType(fieldTypeOf(value.metaType())))
        whole = rtl::Variant(value.toLongLong());
    else if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        bool ok = false;
        // Tried before the double, which holds whole numbers exactly only up to 2^53:
        // "9007199254740993" would come back as 9007199254740992. A text such as "12.0" fails here
        // and goes through numberOf.
        const qlonglong number = value.toString().trimmed().toLongLong(&ok);
        whole = ok ? rtl::Variant(number) : rtl::Variant(numberOf(value, type));
    } else
        whole = rtl::Variant(numberOf(value, type));
    // Narrowing comes last, so the range check of the Variant sees the number as the driver gave
    // it.
    return whole.asType(db::storedKind(type));
}

// SQLite keeps dates written as text in ISO 8601, with a space or a "T"
// between date and time.
bool isoDateOf(const QString& text, rtl::DateTime& result)
{
    // A yyyy-MM-dd date fills positions 0 to 9, so position 10 holds the separator: "2024-01-31
    // 10:30:00" becomes "2024-01-31T10:30:00".
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso[10] == u' ')
        iso[10] = u'T';
    // The fullest form goes first, since the parsers below give a date or a time but not both.
    // `result` is written only when a form matches.
    if (const QDateTime dateTime = QDateTime::fromString(iso, Qt::ISODateWithMs);
        dateTime.isValid()) {
        result = rtl::fromQDateTime(dateTime);
        return true;
    }
    if (const QDate date = QDate::fromString(iso, Qt::ISODate); date.isValid()) {
        result = rtl::fromQDate(date);
        return true;
    }
    // A time alone becomes a part of a day: 06:00 is 21,600,000 ms, a quarter of a day.
    if (const QTime time = QTime::fromString(iso, Qt::ISODateWithMs); time.isValid()) {
        result = time.msecsSinceStartOfDay() / rtl::kMsPerDay;
        return true;
    }
    return false;
}

// Gives a day count whatever form the driver used. A text that is not ISO 8601 is still tried as a
// number, so a day count kept as text reads too; failing that, numberOf raises.
rtl::DateTime dateOf(const QVariant& value, FieldType type)
{
    switch (value.metaType().id()) {
        case QMetaType::QDate:
            return rtl::fromQDate(value.toDate());
        case QMetaType::QDateTime:
            return rtl::fromQDateTime(value.toDateTime());
        case QMetaType::QTime:
            return value.toTime().msecsSinceStartOfDay() / rtl::kMsPerDay;
        case QMetaType::QString: {
            rtl::DateTime result = 0;
            if (isoDateOf(value.toString(), result))
                return result;
            break;
        }
        default:
            break;
    }
    return numberOf(value, type);
}

// Words match without regard to case or outer blanks; anything else must be a number. So "T" and
// "1" are true, "0.0" is false and "yes" raises EConvertError.
bool booleanOf(const QVariant& value, FieldType type)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == u"true" || text == u"t")
            return true;
        if (text == u"false" || text == u"f")
            return false;
    }
    return numberOf(value, type) != 0.0;
}

QString textOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

QString trimmedRight(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    text.truncate(end);
    return text;
}

// Names the Qt type a null is bound with. toSqlValue also asks it for the width of an integer, so
// a null and a value of one integer field are bound with the same Qt type.
QMetaType metaTypeFor(FieldType type, DateStorage dates)
{
    if (db::isTextType(type))
        return QMetaType::fromType<QString>();
    if (db::isIntegerType(type)) {
        // LongWord goes up to 4,294,967,295, past the 2,147,483,647 an int can hold, so it needs
        // 64 bits like LargeInt.
        return type == FieldType::LongWord || type == FieldType::LargeInt
                   ? QMetaType::fromType<qlonglong>()
                   : QMetaType::fromType<int>();
    }
    if (db::isFloatType(type))
        return QMetaType::fromType<double>();
    if (db::isDateType(type)) {
        if (dates == DateStorage::DayCount)
            return QMetaType::fromType<double>();
        if (type == FieldType::Date)
            return QMetaType::fromType<QDate>();
        return type == FieldType::Time ? QMetaType::fromType<QTime>()
                                       : QMetaType::fromType<QDateTime>();
    }
    switch (type) {
        case FieldType::Boolean:
            return QMetaType::fromType<bool>();
        case FieldType::Blob:
            return QMetaType::fromType<QByteArray>();
        default:
            return QMetaType::fromType<QString>();
    }
}

QVariant dateValue(rtl::DateTime value, FieldType type, DateStorage dates)
{
    // The count is bound as it comes, so a time part in a Date field is not cut off here, whereas
    // the QDate below drops it.
    if (dates == DateStorage::DayCount)
        return value;
    switch (type) {
        case FieldType::Date:
            return rtl::toQDate(value);
        case FieldType::Time:
            return rtl::toQDateTime(value).time();
        default:
            return rtl::toQDateTime(value);
    }
}

}  // namespace

db::FieldType fieldTypeOf(QMetaType type)
{
    struct TypeOfMeta {
        int meta;
        FieldType type;
    };
    static constexpr TypeOfMeta kTypes[] = {
        {QMetaType::Bool, FieldType::Boolean},       {QMetaType::Char, FieldType::ShortInt},
        {QMetaType::SChar, FieldType::ShortInt},     {QMetaType::UChar, FieldType::Byte},
        {QMetaType::Short, FieldType::SmallInt},     {QMetaType::UShort, FieldType::Word},
        {QMetaType::Int, FieldType::Integer},        {QMetaType::UInt, FieldType::LongWord},
        {QMetaType::Long, FieldType::LargeInt},      {QMetaType::ULong, FieldType::LargeInt},
        {QMetaType::LongLong, FieldType::LargeInt},  {QMetaType::ULongLong, FieldType::LargeInt},
        {QMetaType::Float, FieldType::Single},       {QMetaType::Double, FieldType::Float},
        {QMetaType::QDate, FieldType::Date},         {QMetaType::QTime, FieldType::Time},
        {QMetaType::QDateTime, FieldType::DateTime}, {QMetaType::QString, FieldType::String},
        {QMetaType::QChar, FieldType::String},       {QMetaType::QByteArray, FieldType::Blob},
    };
    const int id = type.id();
    const auto* found = std::find_if(std::begin(kTypes), std::end(kTypes),
                                     [id](const TypeOfMeta& entry) { return entry.meta == id; });
    return found != std::end(kTypes) ? found->type : FieldType::Unknown;
}

rtl::Variant fromSqlValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return rtl::Variant::Null();
    const FieldType type = fieldTypeOf(value.metaType());
    // Unknown must not be passed on: the overload below sends a type it has no case for back here,
    // and the two would call each other without end.
    return fromSqlValue(value, type == FieldType::Unknown ? FieldType::String : type);
}

rtl::Variant fromSqlValue(const QVariant& value, db::FieldType type)
{
    if (!value.isValid() || value.isNull())
        return rtl::Variant::Null();
    // Must stand before the general text case, which returns the text with its padding blanks.
    if (type == FieldType::FixedChar)
        return trimmedRight(textOf(value));
    if (db::isTextType(type))
        return textOf(value);
    if (db::isIntegerType(type))
        return integerOf(value, type);
    if (db::isDateType(type))
        return rtl::Variant::FromDate(dateOf(value, type));
    switch (type) {
        case FieldType::Boolean:
            return booleanOf(value, type);
        case FieldType::Single:
            return static_cast<float>(numberOf(value, type));
        case FieldType::Float:
        case FieldType::Bcd:
            return numberOf(value, type);
        case FieldType::Currency:
            return rtl::Variant::FromCurrency(numberOf(value, type));
        case FieldType::Blob:
            return value.metaType().id() == QMetaType::QString ? value.toString().toUtf8()
                                                               : value.toByteArray();
        default:
            return fromSqlValue(value);
    }
}

namespace {

// A lone surrogate has no UTF-8 form: SQLite would store bytes that read
// back as other characters (swallowing the one after it), the PostgreSQL
// driver a question mark. Both engines get the replacement character.
QString wellFormed(QString text)
{
    if (text.isValidUtf16())
        return text;
    // A high surrogate with a low one after it is a valid pair, and both are stepped over. Any
    // other surrogate is replaced in place, so the length stays the same: "A", U+D83D, "B" becomes
    // "A", U+FFFD, "B".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

}  // namespace

QVariant toSqlValue(const rtl::Variant& value, db::FieldType type, DateStorage dates)
{
    if (value.isArray())
        throw rtl::EDatabaseError(messages::arrayParam());
    // Settled before the null test, because metaTypeFor needs a real type. An untyped null is
    // bound as a null text; an untyped value takes the field type of its kind.
    if (type == FieldType::Unknown || type == FieldType::Variant)
        type = value.isEmptyOrNull() ? FieldType::String : db::fieldTypeForKind(value.type());
    if (value.isEmptyOrNull())
        return QVariant(metaTypeFor(type, dates));
    if (db::isTextType(type))
        return wellFormed(value.toString());
    if (db::isIntegerType(type)) {
        // Converting to the stored kind applies the Variant's rules and range for this type.
        // Without it, the int cast below would silently keep just the low 32 bits of a large
        // number.
        const qlonglong whole = value.asType(db::storedKind(type)).toInt64();
        if (metaTypeFor(type, dates).id() == QMetaType::Int)
            return static_cast<int>(whole);
        return whole;
    }
    if (db::isDateType(type))
        return dateValue(value.toDate(), type, dates);
    switch (type) {
        case FieldType::Boolean:
            return value.toBool();
        case FieldType::Currency:
            return value.toCurrency();
        case FieldType::Single:
        case FieldType::Float:
        case FieldType::Bcd:
            return value.toDouble();
        case FieldType::Blob:
            return value.toByteArray();
        default:
            return wellFormed(value.toString());
    }
}

}  // namespace direct
