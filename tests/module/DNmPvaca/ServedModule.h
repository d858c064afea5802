#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "remote/ServerRegistry.h"
#include "rtl/Variant.h"
#include "support/BackendTest.h"

namespace DNmPvaca {
class TDtmNmPvaca;
}  // namespace DNmPvaca
namespace OMorvatOPR {
class LvClientDataSet;
}

namespace dnmpvacatest {

// The vacation data module with its datasets served by the application
// server through a connection, in process, over a database of the test's
// own on each engine (a SQLite file, or a database on the PostgreSQL server
// of MORVAT_PG_URI) holding the demo data of companies 1 to 3; a test writes
// its own rows under other company codes.
class ServedModuleTest : public morvat::testing::BackendTest {
protected:
    const morvat::testing::Seed* seed() const override { return &morvat::testing::demoSeed(); }
    void prepare() override;
    void TearDown() override;

    DNmPvaca::TDtmNmPvaca& module() { return *m_module; }

    // The server's own connection to the test's database.
    QSqlDatabase serverDatabase();
    // One statement on the server's connection; fails the test on error.
    void exec(const QString& statement, const QVariantList& values = {});
    // Rows, with their audit columns.
    void company(int code, const QString& initials);
    void group(int company, int code, const QVariant& calendar);
    void day(int company, int calendar, double date, const QString& kind, const QString& worked);
    void contract(int company, double employee, const QString& number, const QVariant& group);

    // Sets the dataset's parameters and opens it.
    static void open(OMorvatOPR::LvClientDataSet& dataSet,
                     std::initializer_list<std::pair<QString, rtl::Variant>> params);

private:
    remote::ServerRegistry m_registry;
    std::unique_ptr<OMorvatOPR::LvDCOMConnection> m_connection;
    std::unique_ptr<DNmPvaca::TDtmNmPvaca> m_module;
};

}  // namespace dnmpvacatest
