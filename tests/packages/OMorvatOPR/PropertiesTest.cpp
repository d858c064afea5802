#include <gtest/gtest.h>

#include "Printers.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "packages/OMorvatOPR/LvQuery.h"
#include "packages/OMorvatOPR/TMvNotas.h"

namespace {

// The suite's extra properties have no behaviour here: they start at 0 and
// false and read back what they were given.
TEST(PackageProperties, ExtrasStartAtZeroAndFalseAndKeepWhatTheyAreGiven)
{
    OMorvatOPR::LvClientDataSet dataSet;
    EXPECT_EQ(dataSet.company(), 0);
    EXPECT_FALSE(dataSet.lvAuditFields());
    dataSet.setCompany(7);
    dataSet.setLvAuditFields(true);
    EXPECT_EQ(dataSet.company(), 7);
    EXPECT_TRUE(dataSet.lvAuditFields());

    OMorvatOPR::LvQuery query;
    EXPECT_EQ(query.company(), 0);
    EXPECT_FALSE(query.debugMode());
    EXPECT_FALSE(query.lvLogSQL());
    query.setCompany(3);
    query.setDebugMode(true);
    query.setLvLogSQL(true);
    EXPECT_EQ(query.company(), 3);
    EXPECT_TRUE(query.debugMode());
    EXPECT_TRUE(query.lvLogSQL());

    OMorvatOPR::LvDatabase database;
    EXPECT_FALSE(database.lvTransac());
    EXPECT_EQ(database.lvIsolationLevel(), 0);
    database.setLvTransac(true);
    database.setLvIsolationLevel(2);
    EXPECT_TRUE(database.lvTransac());
    EXPECT_EQ(database.lvIsolationLevel(), 2);
}

// The title the notes carry names the process form (see the process form's
// tests); the form's name is only kept.
TEST(PackageProperties, NotesKeepTheFormsName)
{
    OMorvatOPR::TMvNotas notes;
    EXPECT_TRUE(notes.tituloForma().isEmpty());
    EXPECT_TRUE(notes.forma().isEmpty());
    notes.setForma(QStringLiteral("FrmNmPvaca"));
    EXPECT_EQ(notes.forma(), QStringLiteral("FrmNmPvaca"));
    EXPECT_TRUE(notes.tituloForma().isEmpty());
}

}  // namespace
