/*
 * Fills a SQLite file in a temporary folder with the EMPLEADOS rows and then ties m_qry to that
 * connection. The connection has to be open before the statements run.
 */
#include "ConsultaSqlite.h"

#include "direct/Query.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {

void ConsultaSqliteTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_database.setParam(direct::kDriverIdParam, u"SQLITE"_s);
    m_database.setParam(direct::kDatabaseParam, m_dir.filePath(u"consulta.sqlite"_s));
    m_database.open();
    ejecutar(u"CREATE TABLE EMPLEADOS (COD_EMPR INTEGER, COD_EMPL INTEGER, NOM_EMPL TEXT)"_s);
    ejecutar(
        u"INSERT INTO EMPLEADOS VALUES (1, 10, 'ANA'), (1, 20, 'LUIS'), (1, 30, 'BETO'), "
        "(2, 10, 'CARLA')"_s);
    m_qry.setObjectName(u"QryEmpleados"_s);
    m_qry.setConnection(&m_database);
}

void ConsultaSqliteTest::ejecutar(const QString& statement)
{
    // Uses a query of its own, so m_qry still has no statement when a test begins.
    direct::Query command;
    command.setConnection(&m_database);
    command.setSql({statement});
    EXPECT_NO_THROW(command.execSQL()) << statement.toStdString();
}

}  // namespace gnlibre_test
