#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/TestDatabase.h"

namespace morvat::testing {

// One test body run on every engine: each test gets a database of its own
// (see TestDatabase), made before the body and dropped once the fixture's own
// members are gone, so runs never collide. Instantiate a suite with
// MORVAT_INSTANTIATE_BACKENDS.
class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;

    // What this suite's databases start with; nullptr: nothing (no tables).
    virtual const Seed* seed() const { return nullptr; }
    // Runs at the end of SetUp once the database is made, for the suite's own
    // preparation; not run when the test is skipped or has already failed.
    virtual void prepare() {}

    Backend backend() const { return GetParam(); }
    bool isPostgreSql() const { return engineOf(backend()) == Backend::PostgreSql; }
    TestDatabase& testDatabase() { return *m_database; }
    const TestDatabase& testDatabase() const { return *m_database; }

private:
    std::unique_ptr<TestDatabase> m_database;
};

}  // namespace morvat::testing
