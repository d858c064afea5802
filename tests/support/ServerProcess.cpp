/*
 * Fits ServerRunner to gtest: it turns a TestDatabase into the plain description the runner takes,
 * and the errors the runner and the certificates keep as text into test failures. clerkOf() is the
 * one source of the login, so the server's settings and the tests' sessions agree on it.
 */
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace morvat::testing {
namespace {

ServedDatabase servedDatabase(const TestDatabase& database)
{
    const Clerk clerk = clerkOf(database);
    // PostgreSQL needs no clerk user here, because the clerk is the login already in the alias;
    // only its password is missing there.
    if (database.backend() == Backend::PostgreSql)
        return {.postgreSql = true, .alias = database.alias(), .databasePassword = clerk.password};
    return {.alias = database.alias(), .clerkUser = clerk.user, .clerkPassword = clerk.password};
}

}  // namespace

TestCertificates::TestCertificates(const QString& dir, const QStringList& addresses)
    : ServerCertificates(dir, addresses)
{
    if (!error().isEmpty())
        ADD_FAILURE() << error().toStdString();
}

Clerk clerkOf(const TestDatabase& database)
{
    if (database.backend() == Backend::PostgreSql)
        return {database.user(), database.password()};
    return {u"clerk"_s, u"contraseña del auxiliar"_s};
}

ServerProcess::ServerProcess(const QString& dir, const TestDatabase& database,
                             const TestCertificates& certificates, const ServerLimits& limits,
                             const QString& host, const QStringList& plainText)
    : ServerRunner(dir, servedDatabase(database), certificates, limits, host, plainText)
{
    // ADD_FAILURE does not end the test, so the caller goes on with an empty address().
    if (address().isEmpty())
        ADD_FAILURE() << "morvat-server did not start: " << log().toStdString();
}

}  // namespace morvat::testing
