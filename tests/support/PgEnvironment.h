#pragma once

#include <QString>

namespace morvat::testing {

// The PostgreSQL server the pg-labelled tests run against, from MORVAT_PG_URI
// (scripts/test starts a throwaway cluster and sets it).
//
// Returns the URI, or an empty string when it is not set. A test that needs the
// server calls requirePostgreSql() first: without the variable it skips, except
// under CI=true, where a missing server is a failure rather than a silent skip.
QString postgreSqlUri();

// True when tests should fail instead of skipping for a missing server.
bool runningInCi();

}  // namespace morvat::testing

// Skips (or fails under CI) the current test when no PostgreSQL server is set.
#define MORVAT_REQUIRE_POSTGRESQL()                                                     \
    do {                                                                                \
        if (::morvat::testing::postgreSqlUri().isEmpty()) {                             \
            if (::morvat::testing::runningInCi())                                       \
                FAIL() << "MORVAT_PG_URI is not set; CI must run the PostgreSQL tests"; \
            GTEST_SKIP() << "MORVAT_PG_URI is not set";                                 \
        }                                                                               \
    } while (false)
