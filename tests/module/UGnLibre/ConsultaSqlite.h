#pragma once

#include <QString>
#include <QTemporaryDir>

#include "GnLibreTest.h"
#include "direct/Database.h"
#include "packages/OMorvatOPR/LvQuery.h"

namespace gnlibre_test {

// A direct connection to a SQLite file of the test's own with the table
// EMPLEADOS (COD_EMPR, COD_EMPL, NOM_EMPL): rows (1, 10, "ANA"),
// (1, 20, "LUIS"), (1, 30, "BETO") and (2, 10, "CARLA"). m_qry, named
// QryEmpleados, is a query on it without a statement.
class ConsultaSqliteTest : public GnLibreTest {
protected:
    void SetUp() override;

    // Runs a statement on the connection; fails the test when it fails.
    void ejecutar(const QString& statement);

    QTemporaryDir m_dir;
    direct::Database m_database;
    OMorvatOPR::LvQuery m_qry;
};

}  // namespace gnlibre_test
