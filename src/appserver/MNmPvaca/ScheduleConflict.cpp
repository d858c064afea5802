#include "appserver/MNmPvaca/ScheduleConflict.h"

namespace appserver {
namespace {

// SQLite's extended result codes for a violated primary key or unique index.
constexpr QStringView kSqlitePrimaryKey = u"1555";
constexpr QStringView kSqliteUnique = u"2067";
// PostgreSQL's SQLSTATE unique_violation.
constexpr QStringView kPgUniqueViolation = u"23505";

}  // namespace

ScheduleConflict scheduleConflictOf(const QSqlError& error)
{
    if (error.type() == QSqlError::NoError)
        return ScheduleConflict::None;
    if (error.databaseText().contains(kOverlapMessage))
        return ScheduleConflict::Overlap;
    const QString code = error.nativeErrorCode();
    if (code == kSqlitePrimaryKey || code == kSqliteUnique || code == kPgUniqueViolation)
        return ScheduleConflict::AlreadyScheduled;
    return ScheduleConflict::None;
}

}  // namespace appserver
