#pragma once

#include <QString>

// The Spanish texts of the direct connection's errors. None takes a password:
// a connection is named by driver, server, database and user only.
namespace direct::messages {

QString unknownDriver(const QString& driverId);
QString connectionChangeWhileOpen(const QString& connection);
QString notConnected(const QString& connection);
QString openFailed(const QString& connection, const QString& reason);
QString transactionActive(const QString& connection);
QString noTransaction(const QString& connection);
QString transactionFailed(const QString& connection, const QString& step, const QString& reason);
QString statementFailed(const QString& owner, const QString& reason, const QString& statement);
QString fetchFailed(const QString& reason);
// "OWNER: message", for a failure raised below a named component.
QString prefixed(const QString& owner, const QString& message);
QString noConnection(const QString& query);
QString noResultSet(const QString& query);
QString noCachedUpdates(const QString& query);
QString noUpdateTable(const QString& query);
QString arrayParam();
QString sectionError(const QString& problem, int line);
QString invalidIdentifier(const QString& name);
QString valueNotReadable(const QString& value, const QString& typeName);

}  // namespace direct::messages
