#pragma once

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>
#include <vector>

#include "db/DataPacket.h"
#include "db/FieldDef.h"
#include "db/FieldType.h"
#include "direct/Driver.h"

namespace direct {

// A data-type map rule of a connection: a column whose driver type maps to
// `source` becomes a field of type `target` (fixed decimal to double, wide
// text to text, ...). Rules apply in order, each once, to the type found
// from the driver; a declared column is never remapped.
struct TypeMapRule {
    db::FieldType source;
    db::FieldType target;

    friend bool operator==(const TypeMapRule&, const TypeMapRule&) = default;
};

db::FieldType applyTypeMap(db::FieldType type, const QList<TypeMapRule>& rules);

// How the columns of a result are typed when it becomes a packet.
struct ColumnTyping {
    // Columns the caller knows, matched by name without regard to case: such
    // a column takes the definition as given (name spelling, type, size,
    // required, read-only). This is how a day count stored as a double comes
    // back as a Date, and how PostgreSQL's lower-cased names regain the
    // spelling of the catalogue.
    QList<db::FieldDef> declared;
    // Applied to the other columns.
    QList<TypeMapRule> mapRules;
    DateStorage dates = DateStorage::DayCount;
    // `declared` by upper-cased name (the first of a name), so a typing of
    // many declared columns that types many results finds each column
    // without a scan; empty, `declared` is scanned. indexDeclared fills it.
    QHash<QString, qsizetype> declaredByName;
    // Every field named in upper case, whatever the driver's spelling.
    bool upperCaseNames = false;
};

// Fills typing.declaredByName from typing.declared.
void indexDeclared(ColumnTyping& typing);

// Reads every remaining row of an executed, active SELECT into a packet.
//
// An undeclared column is typed from the driver (fieldTypeOf of its Qt
// type), then by the map rules; text columns keep the driver's length as
// their size when it reports one. Where the driver cannot tell (SQLite
// reports no type for an expression whose first value is null), the column
// takes the type of its first non-null value, and Variant when it has none.
// An Integer column that holds a value beyond 32 bits (SQLite keeps 64-bit
// integers under any integer declaration) becomes LargeInt. Repeated column
// names get "_1", "_2", ... so every field has its own name.
//
// Raises the conversion errors of fromSqlValue for a value that does not read
// as its declared type, and rtl::EDatabaseError with the driver's text when
// fetching fails.
db::DataPacket readPacket(QSqlQuery& query, const ColumnTyping& typing = {});

// readPacket for the results of one prepared statement run many times: the
// fields its column header gives are worked out from the first result and
// again only when a result's header differs from the last one's (SQLite
// types an expression's column by its first value; a table altered under a
// "SELECT *"), so each packet costs its rows alone.
class PacketReader {
public:
    // `typing` must outlive the reader.
    explicit PacketReader(const ColumnTyping& typing);

    // As readPacket(query, typing).
    db::DataPacket read(QSqlQuery& query);

private:
    void readHeader(const QSqlRecord& record);

    const ColumnTyping* m_typing;
    bool m_read = false;
    QSqlRecord m_record;  // the header the fields were worked out from
    QList<db::FieldDef> m_fields;
    // The columns whose type waits for their values, as an index into the
    // packet's waiting columns.
    std::vector<std::optional<int>> m_pendingIndex;
    std::size_t m_pendingColumns = 0;
};

}  // namespace direct
