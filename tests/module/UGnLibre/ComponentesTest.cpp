/*
 * Checks two lookups that need no database. BuscarDataset goes from a dataset on a form copy to
 * the dataset of the same name on the application's form, and NumeroColumna turns a field name
 * into the position at which a grid shows it. The fixtures build the object trees and the grid in
 * memory.
 */
#include <QHeaderView>
#include <QObject>
#include <QTableView>

#include "GnLibreTest.h"
#include "db/ClientDataSet.h"
#include "db/TableModel.h"
#include "rtl/Exception.h"
#include "vcl/Application.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

// A dataset of a form copy (an owner named with an underscore) and the
// application-owned form of that name that holds the dataset to work on.
class BuscarDatasetTest : public GnLibreTest {
protected:
    // The form's name differs from the copy's only in case, so a match shows that case is ignored.
    // Both raw pointers belong to their parents and must not be deleted here.
    void SetUp() override
    {
        m_copia.setObjectName(u"FrmNmPvaca_1"_s);
        m_qry = new db::ClientDataSet(&m_copia);
        m_qry->setObjectName(u"QryEmpleado"_s);
        m_forma = new QObject(&m_application);
        m_forma->setObjectName(u"FRMNMPVACA_1"_s);
    }

    vcl::Application m_application;
    QObject m_copia;
    db::ClientDataSet* m_qry = nullptr;
    QObject* m_forma = nullptr;
};

TEST_F(BuscarDatasetTest, FindsTheDatasetOfTheApplicationsComponent)
{
    auto* original = new db::ClientDataSet(m_forma);
    original->setObjectName(u"qryempleado"_s);
    EXPECT_EQ(m_library.BuscarDataset(m_qry), original);
}

// First the form exists without the dataset, then the renamed form is not found either; both
// answer null without raising.
TEST_F(BuscarDatasetTest, AnswersNoneWhenTheComponentOrItsDatasetIsMissing)
{
    EXPECT_EQ(m_library.BuscarDataset(m_qry), nullptr);
    m_forma->setObjectName(u"FrmOtra_1"_s);
    EXPECT_EQ(m_library.BuscarDataset(m_qry), nullptr);
}

// The name is matched before the type is checked, so a plain object of that name raises an error
// and is not skipped.
TEST_F(BuscarDatasetTest, AComponentOfThatNameThatIsNoDatasetIsAnInvalidCast)
{
    (new QObject(m_forma))->setObjectName(u"QryEmpleado"_s);
    EXPECT_THROW(m_library.BuscarDataset(m_qry), rtl::EInvalidCast);
}

// Covers an owner without an underscore, no owner at all and a null dataset; each gets back what
// it passed in.
TEST_F(BuscarDatasetTest, OwnersWithoutAnUnderscoreGiveTheDatasetItself)
{
    m_copia.setObjectName(u"DtmNmPvaca"_s);
    EXPECT_EQ(m_library.BuscarDataset(m_qry), m_qry);
    db::ClientDataSet suelto;
    EXPECT_EQ(m_library.BuscarDataset(&suelto), &suelto);
    EXPECT_EQ(m_library.BuscarDataset(nullptr), nullptr);
}

class NumeroColumnaTest : public GnLibreTest {
protected:
    void SetUp() override
    {
        m_tabla.setFieldDefs({{u"COD_EMPL"_s, db::FieldType::Float},
                              {u"NOM_EMPL"_s, db::FieldType::String, 25},
                              {u"APE_EMPL"_s, db::FieldType::String, 25}});
        m_tabla.createDataSet();
        m_modelo.setDataSet(&m_tabla);
        m_grilla.setModel(&m_modelo);
    }

    db::ClientDataSet m_tabla;
    db::TableModel m_modelo;
    QTableView m_grilla;
};

TEST_F(NumeroColumnaTest, CountsColumnsInTheOrderShown)
{
    EXPECT_EQ(m_library.NumeroColumna(m_grilla, u"COD_EMPL"_s), 0);
    EXPECT_EQ(m_library.NumeroColumna(m_grilla, u"APE_EMPL"_s), 2);
    // Moving the third section to the front shows APE_EMPL, COD_EMPL, NOM_EMPL, so APE_EMPL goes
    // from 2 to 0 and NOM_EMPL ends at 2.
    m_grilla.horizontalHeader()->moveSection(2, 0);
    EXPECT_EQ(m_library.NumeroColumna(m_grilla, u"APE_EMPL"_s), 0);
    EXPECT_EQ(m_library.NumeroColumna(m_grilla, u"NOM_EMPL"_s), 2);
}

// Names are compared with their case, and against the model's columns only: COD_EMPL is still a
// field of the dataset but is no longer shown.
TEST_F(NumeroColumnaTest, ANameOfNoColumnIsOutOfRange)
{
    m_modelo.setColumns({u"NOM_EMPL"_s});
    EXPECT_EQ(m_library.NumeroColumna(m_grilla, u"NOM_EMPL"_s), 0);
    for (const QString& nombre : {u"nom_empl"_s, u"COD_EMPL"_s, QString()}) {
        SCOPED_TRACE(nombre.toStdString());
        EXPECT_THROW(m_library.NumeroColumna(m_grilla, nombre), rtl::EListError);
    }
}

}  // namespace
}  // namespace gnlibre_test
