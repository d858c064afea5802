#pragma once

#include <gtest/gtest.h>

#include <ostream>

namespace morvat::testing {

// The engines a database test runs on, and for the network ones the same
// engine behind a morvat-server process of the test's own on 127.0.0.1 with
// TLS (see TestServer), which the test's session reaches instead of the
// server in process.
enum class Backend { Sqlite, PostgreSql, NetworkSqlite, NetworkPostgreSql };

// The engine of `backend`, what its database is.
constexpr Backend engineOf(Backend backend)
{
    return backend == Backend::NetworkSqlite       ? Backend::Sqlite
           : backend == Backend::NetworkPostgreSql ? Backend::PostgreSql
                                                   : backend;
}

constexpr bool throughNetwork(Backend backend)
{
    return engineOf(backend) != backend;
}

// Names the backend in gtest's messages.
inline void PrintTo(Backend backend, std::ostream* out)
{
    if (throughNetwork(backend))
        *out << "network ";
    *out << (engineOf(backend) == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

}  // namespace morvat::testing

// Runs the value-parameterized `Suite` once on SQLite and once on PostgreSQL.
// CTest's PostgreSQL run selects its tests by the "PostgreSQL/" prefix.
#define MORVAT_INSTANTIATE_BACKENDS(Suite)                                           \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite,                                          \
                             ::testing::Values(::morvat::testing::Backend::Sqlite)); \
    INSTANTIATE_TEST_SUITE_P(PostgreSQL, Suite,                                      \
                             ::testing::Values(::morvat::testing::Backend::PostgreSql))

// As MORVAT_INSTANTIATE_BACKENDS, and once more on each engine through a
// network server. The suite's sessions start that server (TestServer); the
// test program links the network transport's registration. CTest's
// PostgreSQL run selects the PostgreSQL one by "*PostgreSQL*".
#define MORVAT_INSTANTIATE_BACKENDS_AND_NETWORK(Suite)                                      \
    MORVAT_INSTANTIATE_BACKENDS(Suite);                                                     \
    INSTANTIATE_TEST_SUITE_P(NetworkSqlite, Suite,                                          \
                             ::testing::Values(::morvat::testing::Backend::NetworkSqlite)); \
    INSTANTIATE_TEST_SUITE_P(NetworkPostgreSQL, Suite,                                      \
                             ::testing::Values(::morvat::testing::Backend::NetworkPostgreSql))
