#include "ServerFixture.h"

#include <QSqlError>
#include <QSqlQuery>

#include "appserver/MNmPvaca/Seeder.h"
#include "rtl/Exception.h"

namespace morvat::testing {

void ServerTest::TearDown()
{
    m_server.reset();
    SqlBackendTest::TearDown();
}

void ServerTest::seed(int contracts)
{
    appserver::SeedOptions options;
    options.contracts = contracts;
    appserver::Seeder(options).run(db());
}

appserver::MNmPvacaServer& ServerTest::server()
{
    if (!m_server)
        m_server = std::make_unique<appserver::MNmPvacaServer>(openConnection());
    return *m_server;
}

void ServerTest::exec(const QString& statement)
{
    QSqlQuery query(db());
    ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString() << "\n"
                                       << statement.toStdString();
}

QVariant ServerTest::scalar(const QString& statement) const
{
    QSqlQuery query(db());
    EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    return query.next() ? query.value(0) : QVariant();
}

db::Params paramsOf(std::initializer_list<ParamValue> values)
{
    db::Params params;
    for (const ParamValue& value : values)
        params.createParam(value.type, value.name).setValue(value.value);
    return params;
}

}  // namespace morvat::testing
