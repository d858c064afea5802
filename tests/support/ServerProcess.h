#pragma once

#include <QString>
#include <QStringList>

#include "support/ServerRunner.h"
#include "support/TestDatabase.h"

namespace morvat::testing {

// The certificates of one test (ServerCertificates); fails the test when
// openssl does.
struct TestCertificates : ServerCertificates {
    explicit TestCertificates(const QString& dir, const QStringList& addresses = {});
};

// The clerk the tests log in as: on SQLite a user of the server's users
// file, on PostgreSQL the database's own login.
struct Clerk {
    QString user;
    QString password;
};
Clerk clerkOf(const TestDatabase& database);

// morvat-server on a test's database, as ServerRunner runs it, the clerk of
// clerkOf() allowed. Fails the test when it does not start.
class ServerProcess : public ServerRunner {
public:
    ServerProcess(const QString& dir, const TestDatabase& database,
                  const TestCertificates& certificates, const ServerLimits& limits = {},
                  const QString& host = QStringLiteral("127.0.0.1"),
                  const QStringList& plainText = {});
};

}  // namespace morvat::testing
