#include "direct/Driver.h"

#include <array>

#include "direct/Messages.h"
#include "rtl/Exception.h"

namespace direct {
namespace {

// SQL Server and Oracle are reached through ODBC; their servers keep dates in
// their own types. The suite's SQLite and PostgreSQL schema stores day counts.
constexpr std::array kDrivers{
    DriverInfo{DriverKind::MSSQL, u"MSSQL", u"QODBC", PlaceholderStyle::QuestionMark,
               DateStorage::Native, db::SqlEngine::Sqlite},
    DriverInfo{DriverKind::ORA, u"ORA", u"QODBC", PlaceholderStyle::QuestionMark,
               DateStorage::Native, db::SqlEngine::Sqlite},
    DriverInfo{DriverKind::PG, u"PG", u"QPSQL", PlaceholderStyle::Numbered, DateStorage::DayCount,
               db::SqlEngine::PostgreSql},
    DriverInfo{DriverKind::SQLITE, u"SQLITE", u"QSQLITE", PlaceholderStyle::QuestionMark,
               DateStorage::DayCount, db::SqlEngine::Sqlite},
};

}  // namespace

const DriverInfo* findDriver(const QString& driverId)
{
    const QString id = driverId.trimmed();
    for (const DriverInfo& driver : kDrivers) {
        if (id.compare(driver.id, Qt::CaseInsensitive) == 0)
            return &driver;
    }
    return nullptr;
}

db::SqlEngine sqlEngineOf(const QString& driverId)
{
    const DriverInfo* driver = findDriver(driverId);
    return driver ? driver->engine : db::SqlEngine::Sqlite;
}

const DriverInfo& driverInfo(const QString& driverId)
{
    if (const DriverInfo* driver = findDriver(driverId))
        return *driver;
    throw rtl::EDatabaseError(messages::unknownDriver(driverId));
}

}  // namespace direct
