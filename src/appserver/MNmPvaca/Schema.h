#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include <span>

#include "appserver/MNmPvaca/Sql.h"

namespace appserver {

// The application server's schema: the tables of the catalogue (Tables.h),
// their keys, checks and indexes, and the guard that refuses overlapping
// vacations of one employee (see ScheduleConflict.h), created on an empty
// database and kept at the current version.
//
// The version lives in one row of GN_ESQUE. A database is created at version 1
// and then brought to the target version by the migration steps, so a new
// database and a migrated one are built by the same statements.
class Schema {
public:
    // One step from `fromVersion` to fromVersion + 1.
    struct Migration {
        int fromVersion;
        void (*apply)(const QSqlDatabase& db, Dialect dialect);
    };

    static constexpr int kCurrentVersion = 1;

    // The schema this server build knows.
    Schema();
    // A schema with other steps and target, for testing migrations.
    Schema(int targetVersion, std::span<const Migration> migrations);

    // Creates the schema on an empty database or migrates an older one, in one
    // transaction: on any failure the database is left as it was. Raises
    // rtl::EDatabaseError when the database holds a newer version, when it
    // holds tables of the suite but no version row, when a step is missing,
    // or when a statement fails. Runs its own transaction, so it is called
    // on a connection that has none open. Creating is morvat-seed's job.
    // On SQLite the file is then kept in write-ahead-log mode, where readers
    // and the one writer do not wait for each other.
    void ensure(const QSqlDatabase& db) const;

    // What a session does before it works on a database (at server start):
    // as ensure(), but a database without the version row of this schema
    // (another program's, an empty one) is refused with rtl::EDatabaseError
    // and left exactly as it was, its journal mode included.
    void upgrade(const QSqlDatabase& db) const;

    // The version recorded in the database; 0 when it has no version table.
    static int installedVersion(const QSqlDatabase& db);

    // The statements that create version 1 on that engine, in order.
    static QStringList createStatements(Dialect dialect);

    int targetVersion() const { return m_targetVersion; }

private:
    void bringToTarget(const QSqlDatabase& db, bool mayCreate) const;
    void migrate(const QSqlDatabase& db, bool mayCreate) const;

    int m_targetVersion;
    std::span<const Migration> m_migrations;
};

}  // namespace appserver
