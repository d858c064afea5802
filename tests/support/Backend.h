#pragma once

#include <gtest/gtest.h>

#include <ostream>

namespace morvat::testing {

// The engines a database test runs on.
enum class Backend { Sqlite, PostgreSql };

// Names the engine in gtest's messages.
inline void PrintTo(Backend backend, std::ostream* out)
{
    *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

}  // namespace morvat::testing

// Runs the value-parameterized `Suite` once on SQLite and once on PostgreSQL.
// CTest's PostgreSQL run selects its tests by the "PostgreSQL/" prefix.
#define MORVAT_INSTANTIATE_BACKENDS(Suite)                                           \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite,                                          \
                             ::testing::Values(::morvat::testing::Backend::Sqlite)); \
    INSTANTIATE_TEST_SUITE_P(PostgreSQL, Suite,                                      \
                             ::testing::Values(::morvat::testing::Backend::PostgreSql))
