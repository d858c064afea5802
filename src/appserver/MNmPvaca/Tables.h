#pragma once

#include <QStringView>

#include <span>

#include "db/FieldType.h"

// The catalogue of the application server's tables: one description that the
// schema turns into DDL for each engine and that the providers read to type the
// fields they deliver, so the stored types and the client's field types cannot
// drift apart.
//
// How values are typed (the same meaning on SQLite and PostgreSQL):
//
//  kind       client field type  PostgreSQL          SQLite (STRICT table)
//  SmallInt   SmallInt (16-bit)  SMALLINT            INTEGER + range check
//  Integer    Integer (32-bit)   INTEGER             INTEGER + range check
//  Float      Float (double)     DOUBLE PRECISION    REAL
//  DateTime   DateTime           DOUBLE PRECISION    REAL
//  FixedText  FixedChar, size n  VARCHAR(n)          TEXT + length check
//  Text       String, size n     VARCHAR(n)          TEXT + length check
//  Memo       Memo               TEXT                TEXT
//  Blob       Blob               BYTEA               BLOB
//  Serial     Integer (32-bit)   INTEGER identity    INTEGER PRIMARY KEY
//
// - Company codes (COD_EMPR) and the period and deferral sequences are 16-bit;
//   organisation levels, log and session numbers are 32-bit.
// - The employee code COD_EMPL is a double, as the client reads it: identity
//   numbers stay far below 2^53, so they are exact and compare with "=".
// - Dates are the platform's day count (days since 30 December 1899, fraction
//   = time of day) stored as a double. A range comparison in SQL is a plain
//   numeric comparison, correct on both engines, and the value read back is the
//   rtl::DateTime the client expects with no parsing or time-zone shift. Dates
//   are bound as doubles. Calendar days are whole numbers (checked).
// - Fixed texts are stored trimmed on the right in VARCHAR, never CHAR:
//   PostgreSQL would pad CHAR with blanks and SQLite would not, which would make
//   the same statement return different values. Lengths count characters on
//   both engines and longer texts are refused, not cut.
// - SQLite tables are STRICT, so a value of the wrong type is refused as
//   PostgreSQL refuses it, instead of being stored as text.
// - Identifiers are unquoted: PostgreSQL folds them to lower case, so result
//   columns come back named in lower case there; name fields from this
//   catalogue, not from the driver's record.
namespace appserver {

enum class ColumnKind { SmallInt, Integer, Float, DateTime, FixedText, Text, Memo, Blob, Serial };

struct ColumnDef {
    QStringView name;
    ColumnKind kind;
    int size = 0;  // characters, for FixedText and Text only
    bool required = false;
};

struct ForeignKeyDef {
    std::span<const QStringView> columns;
    QStringView table;
    std::span<const QStringView> refColumns;  // empty: the same names as `columns`
};

struct IndexDef {
    QStringView name;
    std::span<const QStringView> columns;
};

struct TableDef {
    QStringView name;
    std::span<const ColumnDef> columns;  // in the order of the table
    std::span<const QStringView> primaryKey;
    std::span<const ForeignKeyDef> foreignKeys = {};
    std::span<const QStringView> checks = {};  // row conditions, written for both engines
    std::span<const IndexDef> indexes = {};
};

// Every table, parents before the tables that refer to them (the order of
// creation). The schema-version table comes first.
std::span<const TableDef> tables();

// The table of that name (letter case ignored), or nullptr.
const TableDef* findTable(QStringView name);
// The column of that name in `table` (letter case ignored), or nullptr.
const ColumnDef* findColumn(const TableDef& table, QStringView name);

// The field type a client dataset expects for a column of this kind.
db::FieldType fieldTypeOf(ColumnKind kind);

// Names of the tables that the schema treats specially.
inline constexpr QStringView kVersionTable = u"GN_ESQUE";
inline constexpr QStringView kScheduledVacations = u"NM_PROVA";

}  // namespace appserver
