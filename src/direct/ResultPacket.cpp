#include "direct/ResultPacket.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <limits>
#include <optional>

#include "direct/Messages.h"
#include "direct/SqlValue.h"
#include "rtl/Exception.h"

namespace direct {
namespace {

using db::FieldType;
using RawRow = std::vector<QVariant>;

const db::FieldDef* findDeclared(const QList<db::FieldDef>& declared, const QString& name)
{
    for (const db::FieldDef& def : declared) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

// A name not yet used by an earlier column: "X", then "X_1", "X_2", ...
QString uniqueName(const QString& name, const QList<db::FieldDef>& earlier)
{
    const auto taken = [&](const QString& candidate) {
        return findDeclared(earlier, candidate) != nullptr;
    };
    if (!taken(name))
        return name;
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1_%2").arg(name).arg(n);
        if (!taken(candidate))
            return candidate;
    }
}

std::optional<QMetaType> firstValueType(const std::vector<RawRow>& rows, int column)
{
    for (const RawRow& row : rows) {
        if (!row[column].isNull())
            return row[column].metaType();
    }
    return std::nullopt;
}

bool exceeds32Bits(const std::vector<RawRow>& rows, int column)
{
    for (const RawRow& row : rows) {
        const QVariant& value = row[column];
        if (value.isNull())
            continue;
        bool ok = false;
        const qlonglong whole = value.toLongLong(&ok);
        if (ok && (whole < std::numeric_limits<std::int32_t>::min() ||
                   whole > std::numeric_limits<std::int32_t>::max()))
            return true;
    }
    return false;
}

db::FieldDef inferredDef(const QSqlField& field, const std::vector<RawRow>& rows, int column,
                         const QList<TypeMapRule>& rules)
{
    db::FieldDef def;
    def.name = field.name();
    FieldType type = fieldTypeOf(field.metaType());
    if (type == FieldType::Unknown) {
        const std::optional<QMetaType> valueType = firstValueType(rows, column);
        type = valueType ? fieldTypeOf(*valueType) : FieldType::Variant;
        if (type == FieldType::Unknown)
            type = FieldType::Variant;
    }
    if (type == FieldType::Integer && exceeds32Bits(rows, column))
        type = FieldType::LargeInt;
    def.type = applyTypeMap(type, rules);
    if (db::IsTextType(def.type) && field.length() > 0)
        def.size = field.length();
    return def;
}

}  // namespace

db::FieldType applyTypeMap(db::FieldType type, const QList<TypeMapRule>& rules)
{
    for (const TypeMapRule& rule : rules) {
        if (rule.source == type)
            type = rule.target;
    }
    return type;
}

db::DataPacket readPacket(QSqlQuery& query, const ColumnTyping& typing)
{
    const QSqlRecord record = query.record();
    const int columns = record.count();
    std::vector<RawRow> raw;
    while (query.next()) {
        RawRow row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = query.isNull(i) ? QVariant() : query.value(i);
        raw.push_back(std::move(row));
    }
    if (query.lastError().isValid())
        throw rtl::EDatabaseError(messages::fetchFailed(query.lastError().text()));

    db::DataPacket packet;
    for (int i = 0; i < columns; ++i) {
        const QSqlField field = record.field(i);
        const db::FieldDef* declared = findDeclared(typing.declared, field.name());
        db::FieldDef def = declared ? *declared : inferredDef(field, raw, i, typing.mapRules);
        def.name = uniqueName(def.name, packet.fields);
        packet.fields.append(def);
    }
    packet.rows.reserve(raw.size());
    for (const RawRow& row : raw) {
        std::vector<rtl::Variant> values;
        values.reserve(columns);
        for (int i = 0; i < columns; ++i)
            values.push_back(fromSqlValue(row[i], packet.fields[i].type));
        packet.rows.push_back(std::move(values));
    }
    return packet;
}

}  // namespace direct
