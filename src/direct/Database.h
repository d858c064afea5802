#pragma once

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>

#include <functional>
#include <utility>
#include <vector>

#include "direct/Driver.h"
#include "direct/ResultPacket.h"

namespace direct {

// Keys of a connection definition (compared without regard to case).
inline constexpr QStringView kDriverIdParam = u"DriverID";
inline constexpr QStringView kServerParam = u"SERVER";
inline constexpr QStringView kDatabaseParam = u"DATABASE";
inline constexpr QStringView kUserNameParam = u"USER_NAME";
inline constexpr QStringView kPasswordParam = u"PASSWORD";
// ODBC driver name for MSSQL and ORA; each has a default.
inline constexpr QStringView kOdbcDriverParam = u"ODBCDriver";

// A direct database connection over one QSqlDatabase of its own.
//
// The definition is a set of parameters: DriverID ("MSSQL", "ORA", "PG",
// "SQLITE", letter case ignored for choosing the Qt driver), SERVER, DATABASE,
// USER_NAME and PASSWORD. Per driver:
//  - SQLITE: DATABASE is the file, opened as ConnectionSpec opens a SQLite
//    alias (created when missing, foreign keys on, busy database waited for).
//  - PG: DATABASE is the database name (or a postgresql:// URI), SERVER the
//    host ("host", "host:port", "[v6]:port", a socket folder; empty for
//    libpq's default), USER_NAME and PASSWORD the login; opened by
//    ConnectionSpec, whose messages say what was wrong.
//  - MSSQL, ORA: QODBC with a connection string built from SERVER and
//    DATABASE (see odbcConnectionString); user and password are handed to
//    the driver braced, so no value can add attributes of its own.
// There is no login prompt: a definition that does not connect fails.
//
// The password is kept in memory only. No message, log line or accessor of
// this class gives it: messages name the driver, server, database and user.
//
// Every failure raises rtl::EDatabaseError with a Spanish message that names
// what failed (the Database's objectName() when it has one).
class Database : public QObject {
    Q_OBJECT

public:
    using ConnectEvent = std::function<void(Database&)>;

    explicit Database(QObject* owner = nullptr);
    // Closes the connection (an open transaction is rolled back by the
    // server) and releases the Qt connection.
    ~Database() override;

    // ---- definition. Changing it while connected raises.
    QString param(QStringView key) const;  // "" when not given
    void setParam(QStringView key, const QString& value);
    void clearParams();
    // The parameter keys given, in the order first given.
    QStringList paramNames() const;
    // The DriverID exactly as given (conditional statement sections compare
    // against it as it stands).
    QString driverName() const { return param(kDriverIdParam); }
    // The known driver of DriverID; raises for an unknown or missing one.
    const DriverInfo& driver() const;

    // Map rules for the columns of every query on this connection.
    const QList<TypeMapRule>& mapRules() const { return m_mapRules; }
    void setMapRules(const QList<TypeMapRule>& rules) { m_mapRules = rules; }

    // Runs right after each connect, while connected(); a failure it raises
    // closes the connection again and propagates out of open().
    ConnectEvent afterConnect;

    // ---- connection
    bool connected() const;
    void setConnected(bool connected);
    // Raises for an unknown driver, a database or server that cannot be
    // reached and a refused login. No effect when connected.
    void open();
    // Rolls back an open transaction. No effect when closed.
    void close();

    // ---- transactions (raise when not connected)
    bool inTransaction() const { return m_inTransaction; }
    // Raises when a transaction is already open: they do not nest.
    void startTransaction();
    // Raise when no transaction is open, or when the server refuses.
    void commit();
    void rollback();

    // Runs one statement without parameters or result (session statements).
    void execSQL(const QString& statement);

    // The Qt connection, for queries on it; valid while connected. Raises
    // when not connected.
    QSqlDatabase sqlDatabase() const;

    // What the connection is called in messages: driver, database and
    // server, after the objectName() when it has one.
    QString displayName() const;
    // A driver's text made safe to show: a neutral text when it contains the
    // password, otherwise the text on one line (drivers break and indent
    // theirs, which a message box would show as a ragged block after the
    // one line of context it follows).
    QString scrubbed(const QString& text) const;

    // The DSN-less ODBC connection string of an MSSQL or ORA definition,
    // without user and password: DRIVER (ODBCDriver or the kind's default),
    // then SERVER and DATABASE for MSSQL, DBQ "server/database" for ORA.
    // Values are braced ("{...}", a "}" doubled).
    static QString odbcConnectionString(const Database& database);
    // A value braced for an ODBC connection string.
    static QString odbcBraced(const QString& value);

private:
    void checkClosed() const;
    void checkConnected() const;
    // Each opens a Qt connection and returns its name, or raises.
    QString openSpec(const DriverInfo& driver) const;
    QString openOdbc(const DriverInfo& driver) const;
    void transactionStep(bool (QSqlDatabase::*step)(), QStringView what);

    QString m_connectionName;
    std::vector<std::pair<QString, QString>> m_params;
    QList<TypeMapRule> m_mapRules;
    bool m_inTransaction = false;
};

}  // namespace direct
