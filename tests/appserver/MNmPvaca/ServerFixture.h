#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>

#include "RequestCounter.h"
#include "SqlBackendTest.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "db/Params.h"
#include "support/Failure.h"

namespace morvat::testing {

// A server over this test's own database (see SqlBackendTest) on each engine,
// made once the test's data is in place (seed() or the test's own rows).
class ServerTest : public SqlBackendTest {
protected:
    void TearDown() override;

    // Writes the demo database of the seeder (one company, `contracts` contracts).
    void seed(int contracts = 120);
    // Starts the server on a connection of its own.
    appserver::MNmPvacaServer& server();
    // A server of its own whose connection to this test's PostgreSQL
    // database goes through a relay that counts its requests, made with it.
    struct Relayed {
        std::unique_ptr<RequestCounter> counter;
        std::unique_ptr<appserver::MNmPvacaServer> server;
    };
    Relayed relayedServer();

    // Runs a statement on the test's connection; fails the test on error.
    void exec(const QString& statement);
    // The first column of the first row of a query on the test's connection
    // (an invalid QVariant when there is no row).
    QVariant scalar(const QString& statement) const;

private:
    std::unique_ptr<appserver::MNmPvacaServer> m_server;
};

// Parameters built inline: {{"PCODEMPR", FieldType::SmallInt, value}, ...}.
struct ParamValue {
    QString name;
    db::FieldType type;
    rtl::Variant value;
};
db::Params paramsOf(std::initializer_list<ParamValue> values);

}  // namespace morvat::testing
