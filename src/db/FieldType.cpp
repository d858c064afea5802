#include "db/FieldType.h"

#include <array>

namespace db {

namespace {

struct TypeName {
    FieldType type;
    const char16_t* name;
};

// Packets store these names, so they never change once written.
constexpr std::array kTypeNames{
    TypeName{FieldType::Unknown, u"unknown"},     TypeName{FieldType::String, u"string"},
    TypeName{FieldType::FixedChar, u"fixedchar"}, TypeName{FieldType::WideString, u"widestring"},
    TypeName{FieldType::ShortInt, u"shortint"},   TypeName{FieldType::Byte, u"byte"},
    TypeName{FieldType::SmallInt, u"smallint"},   TypeName{FieldType::Word, u"word"},
    TypeName{FieldType::Integer, u"integer"},     TypeName{FieldType::LongWord, u"longword"},
    TypeName{FieldType::LargeInt, u"largeint"},   TypeName{FieldType::Boolean, u"boolean"},
    TypeName{FieldType::Single, u"single"},       TypeName{FieldType::Float, u"float"},
    TypeName{FieldType::Currency, u"currency"},   TypeName{FieldType::Bcd, u"bcd"},
    TypeName{FieldType::Date, u"date"},           TypeName{FieldType::Time, u"time"},
    TypeName{FieldType::DateTime, u"datetime"},   TypeName{FieldType::Blob, u"blob"},
    TypeName{FieldType::Memo, u"memo"},           TypeName{FieldType::Variant, u"variant"},
};

}  // namespace

QString FieldTypeName(FieldType type)
{
    for (const auto& entry : kTypeNames) {
        if (entry.type == type)
            return QString::fromUtf16(entry.name);
    }
    return QStringLiteral("unknown");
}

bool FieldTypeFromName(const QString& name, FieldType& type)
{
    for (const auto& entry : kTypeNames) {
        if (name.compare(QString::fromUtf16(entry.name), Qt::CaseInsensitive) == 0) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

bool IsTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::FixedChar ||
           type == FieldType::WideString || type == FieldType::Memo;
}

bool IsIntegerType(FieldType type)
{
    return type >= FieldType::ShortInt && type <= FieldType::LargeInt;
}

bool IsFloatType(FieldType type)
{
    return type == FieldType::Single || type == FieldType::Float || type == FieldType::Currency ||
           type == FieldType::Bcd;
}

bool IsDateType(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

}  // namespace db
