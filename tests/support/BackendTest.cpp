#include "support/BackendTest.h"

#include "support/PgEnvironment.h"

namespace morvat::testing {

void BackendTest::SetUp()
{
    if (isPostgreSql())
        MORVAT_REQUIRE_POSTGRESQL();
    m_database = std::make_unique<TestDatabase>(backend(), contents());
    ASSERT_TRUE(m_database->valid());
    prepare();
}

void BackendTest::TearDown()
{
    m_database.reset();
}

}  // namespace morvat::testing
