/*
 * Reads a query's result into a data packet, giving each column a unique name and a type. The type
 * comes from a declared definition, else from the driver, else from the column's own values.
 * Columns of the first two kinds are converted row by row as they are fetched; the others are
 * buffered and converted after the last row. The header worked out for one result is reused by the
 * same reader while the following results have an equal record.
 */
#include "direct/ResultPacket.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include "direct/Messages.h"
#include "direct/SqlValue.h"
#include "rtl/Exception.h"

namespace direct {
namespace {

using db::FieldType;

// The pointer returned leads into typing.declared and holds only while that list is unchanged. The
// index stores positions in the list, so indexDeclared() must run again after the list changes.
const db::FieldDef* findDeclared(const ColumnTyping& typing, const QString& name,
                                 const QString& upperName)
{
    if (!typing.declaredByName.isEmpty()) {
        const auto found = typing.declaredByName.constFind(upperName);
        return found == typing.declaredByName.cend() ? nullptr : &typing.declared[*found];
    }
    for (const db::FieldDef& def : typing.declared) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

// A name not yet used by an earlier column: "X", then "X_1", "X_2", ...
// `taken` holds the earlier names upper-cased and gets the one returned; a
// result has few columns, so a scan beats hashing.
QString uniqueName(const QString& name, const QString& upperName, std::vector<QString>& taken)
{
    // Columns "ID", "id", "ID" become "ID", "id_1", "ID_2": the comparison ignores letter case,
    // while the result keeps each column's own spelling.
    const auto isTaken = [&taken](const QString& upper) {
        return std::find(taken.cbegin(), taken.cend(), upper) != taken.cend();
    };
    if (!isTaken(upperName)) {
        taken.push_back(upperName);
        return name;
    }
    for (int n = 1;; ++n) {
        const QString suffix = QStringLiteral("_%1").arg(n);
        if (!isTaken(upperName + suffix)) {
            taken.push_back(upperName + suffix);
            return name + suffix;
        }
    }
}

// The values of one column whose type the driver leaves to its values.
using RawColumn = std::vector<QVariant>;

// Nulls are passed over because they say nothing about the column; a column of nulls alone gives
// no type.
std::optional<QMetaType> firstValueType(const RawColumn& values)
{
    for (const QVariant& value : values) {
        if (!value.isNull())
            return value.metaType();
    }
    return std::nullopt;
}

// 2147483647 still fits and 2147483648 does not. Nulls and values that do not read as whole
// numbers are ignored.
bool exceeds32Bits(const RawColumn& values)
{
    for (const QVariant& value : values) {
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

// The type an undeclared column has before its values are seen, or nothing
// when the values decide it.
std::optional<FieldType> driverType(const QSqlField& field)
{
    // An Integer column waits too, since its values may need more than 32 bits.
    const FieldType type = fieldTypeOf(field.metaType());
    if (type == FieldType::Unknown || type == FieldType::Integer)
        return std::nullopt;
    return type;
}

db::FieldDef inferredDef(const QSqlField& field, FieldType type, const QList<TypeMapRule>& rules)
{
    db::FieldDef def;
    def.name = field.name();
    // Mapped before the size is set, so a column that the rules turn into text gets the driver's
    // length.
    def.type = applyTypeMap(type, rules);
    if (db::isTextType(def.type) && field.length() > 0)
        def.size = field.length();
    return def;
}

FieldType typeFromValues(const QSqlField& field, const RawColumn& values)
{
    FieldType type = fieldTypeOf(field.metaType());
    if (type == FieldType::Unknown) {
        const std::optional<QMetaType> valueType = firstValueType(values);
        // A column that is empty or holds only nulls becomes Variant, as does one whose first
        // value has a type unknown here.
        type = valueType ? fieldTypeOf(*valueType) : FieldType::Variant;
        if (type == FieldType::Unknown)
            type = FieldType::Variant;
    }
    // Values 1, null and 3000000000 make the column LargeInt. This comes before the type map, so a
    // rule for LargeInt applies to the widened column.
    if (type == FieldType::Integer && exceeds32Bits(values))
        type = FieldType::LargeInt;
    return type;
}

// The first value that does not read as its column's type, in row order.
struct ConversionFailure {
    std::size_t row = 0;
    int column = 0;
    std::exception_ptr error;

    // Must be called from a catch block, as it keeps the exception being handled. Buffered columns
    // are converted last, so a failure in row 2 may be offered after one in row 5; comparing row,
    // then column, still keeps the earlier.
    void offer(std::size_t atRow, int atColumn)
    {
        if (!error || std::pair(atRow, atColumn) < std::pair(row, column))
            *this = {atRow, atColumn, std::current_exception()};
    }
};

}  // namespace

db::FieldType applyTypeMap(db::FieldType type, const QList<TypeMapRule>& rules)
{
    // Each rule is applied once, in list order, to the result of those before it: with A to B
    // followed by B to C, A ends as C; with the two rules swapped it ends as B.
    for (const TypeMapRule& rule : rules) {
        if (rule.source == type)
            type = rule.target;
    }
    return type;
}

void indexDeclared(ColumnTyping& typing)
{
    typing.declaredByName.clear();
    for (qsizetype i = 0; i < typing.declared.size(); ++i) {
        const QString name = typing.declared[i].name.toUpper();
        // The first of several definitions with one name is kept, the same choice the scan in
        // findDeclared() makes.
        if (!typing.declaredByName.contains(name))
            typing.declaredByName.insert(name, i);
    }
}

db::DataPacket readPacket(QSqlQuery& query, const ColumnTyping& typing)
{
    return PacketReader(typing).read(query);
}

// Only the address is kept, so the typing must outlive the reader.
PacketReader::PacketReader(const ColumnTyping& typing) : m_typing(&typing) {}

void PacketReader::readHeader(const QSqlRecord& record)
{
    const int columns = record.count();
    m_record = record;
    m_fields.clear();
    m_fields.reserve(columns);
    // Maps a column to its buffer. For a text, an integer and an untyped column, none declared, it
    // holds nothing, 0 and 1, and m_pendingColumns ends at 2.
    m_pendingIndex.assign(static_cast<std::size_t>(columns), std::nullopt);
    m_pendingColumns = 0;
    std::vector<QString> taken;
    taken.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const QSqlField field = record.field(i);
        const QString upperName = field.name().toUpper();
        const db::FieldDef* declared = findDeclared(*m_typing, field.name(), upperName);
        const std::optional<FieldType> type = declared ? std::nullopt : driverType(field);
        db::FieldDef def;
        if (declared) {
            def = *declared;
        } else if (type) {
            def = inferredDef(field, *type, m_typing->mapRules);
        } else {
            def.name = field.name();
            m_pendingIndex[i] = static_cast<int>(m_pendingColumns++);
        }
        // A declared column takes the spelling of its definition, which may differ from the
        // result's in letter case.
        def.name =
            uniqueName(def.name, def.name == field.name() ? upperName : def.name.toUpper(), taken);
        // Cannot create a duplicate, since uniqueName() already compares names in upper case.
        if (m_typing->upperCaseNames)
            def.name = def.name.toUpper();
        m_fields.append(def);
    }
    m_read = true;
}

db::DataPacket PacketReader::read(QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    // Comparing records spares the naming and typing work when a statement is run again with the
    // same columns.
    if (!m_read || record != m_record)
        readHeader(record);
    const int columns = record.count();

    // Each row goes straight into the packet; only the columns whose type
    // their values decide wait, as driver values, until every row is read.
    db::DataPacket packet;
    packet.fields = m_fields;
    std::vector<RawColumn> pending(m_pendingColumns);
    ConversionFailure failure;
    packet.rows.setWidth(static_cast<std::size_t>(columns));
    while (query.next()) {
        const std::size_t row = packet.rows.size();
        const db::PacketRows::Row values = packet.rows.appendRow();
        for (int i = 0; i < columns; ++i) {
            // A typed null from the driver becomes a plain empty QVariant, so a null looks the
            // same whatever the column's type.
            QVariant value = query.isNull(i) ? QVariant() : query.value(i);
            if (m_pendingIndex[i]) {
                pending[*m_pendingIndex[i]].push_back(std::move(value));
                continue;
            }
            try {
                values[i] = fromSqlValue(value, m_fields.at(i).type);
            } catch (...) {
                // Reading goes on after a value that fails, because an earlier failure may still
                // turn up in a buffered column.
                failure.offer(row, i);
            }
        }
    }
    // next() returns false both at the end and on an error, so only lastError() tells a complete
    // result from one cut short. A fetch error takes precedence over a failed conversion.
    if (query.lastError().isValid())
        throw rtl::EDatabaseError(messages::fetchFailed(query.lastError().text().simplified()));

    for (int i = 0; i < columns; ++i) {
        if (!m_pendingIndex[i])
            continue;
        RawColumn& values = pending[*m_pendingIndex[i]];
        const QSqlField field = record.field(i);
        // The type goes into the packet's copy of the fields, not into m_fields, so the next read
        // decides it afresh from its own values. Only type and size are taken over: the name was
        // already made unique.
        db::FieldDef& def = packet.fields[i];
        const db::FieldDef inferred =
            inferredDef(field, typeFromValues(field, values), m_typing->mapRules);
        def.type = inferred.type;
        def.size = inferred.size;
        // Every row added one value to each buffer, nulls included, so an index in the buffer is
        // also the packet's row number.
        for (std::size_t row = 0; row < values.size(); ++row) {
            try {
                packet.rows[row][i] = fromSqlValue(values[row], def.type);
            } catch (...) {
                failure.offer(row, i);
            }
        }
        // Frees this column's buffer before the next is converted, so that fewer values are held
        // twice.
        values = RawColumn();
    }
    if (failure.error)
        std::rethrow_exception(failure.error);
    return packet;
}

}  // namespace direct
