#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

#include "db/SqlTokens.h"

namespace direct {

// The database kinds a direct connection knows, by the identifier a
// connection definition gives in its DriverID parameter.
enum class DriverKind : std::uint8_t { MSSQL, ORA, PG, SQLITE };

// How a statement's ":NAME" parameters reach the Qt driver.
enum class PlaceholderStyle : std::uint8_t {
    QuestionMark,  // one "?" per occurrence, a value bound for each
    Numbered,      // "$n" per distinct name, a value bound once per name
};

// How date values travel to and from the database.
enum class DateStorage : std::uint8_t {
    DayCount,  // the platform's day count as a double (the suite's own schema)
    Native,    // the server's date-time type (QDateTime on the Qt side)
};

struct DriverInfo {
    DriverKind kind;
    QStringView id;        // "MSSQL", "ORA", "PG", "SQLITE"
    QStringView qtDriver;  // the Qt SQL plug-in behind it
    PlaceholderStyle placeholders;
    DateStorage dates;
    // The quoting rules its statements are read with; SQL Server's and
    // Oracle's statements are read by the standard ones SQLite keeps.
    db::SqlEngine engine;
};

// The driver of an identifier, letter case ignored. Raises
// rtl::EDatabaseError naming the identifier when it is none of the four.
const DriverInfo& driverInfo(const QString& driverId);
// The same, or nullptr for an unknown identifier.
const DriverInfo* findDriver(const QString& driverId);
// The quoting rules of a driver, the standard ones for an unknown identifier
// (a query without a connection yet).
db::SqlEngine sqlEngineOf(const QString& driverId);

}  // namespace direct
