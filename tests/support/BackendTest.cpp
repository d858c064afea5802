/*
 * Readies each test: without a PostgreSQL server it skips or fails, otherwise it makes the
 * database, seeded or empty, and hands over to prepare().
 */
#include "support/BackendTest.h"

#include "support/PgEnvironment.h"

namespace morvat::testing {

void BackendTest::SetUp()
{
    // The macro returns from SetUp itself, so nothing below tries a missing server.
    if (isPostgreSql())
        MORVAT_REQUIRE_POSTGRESQL();
    const Seed* contents = seed();
    m_database = contents
                     ? std::make_unique<TestDatabase>(backend(), *contents)
                     : std::make_unique<TestDatabase>(backend(), TestDatabase::Contents::Empty);
    ASSERT_TRUE(m_database->valid());
    prepare();
}

}  // namespace morvat::testing
