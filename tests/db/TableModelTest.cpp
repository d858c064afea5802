/*
 * Drives a table model that shows a dataset through a data source. The fixture builds a table,
 * joins it to the model and logs the model's signals as short texts. The tests then change rows
 * through the dataset or edit cells through the model, and compare both the cells and the log.
 * Because new rows are inserted before the current one, the last row added usually comes first in
 * the grid.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QObject>

#include <memory>

#include "DbTestSupport.h"
#include "db/ClientDataSet.h"
#include "db/DataSource.h"
#include "db/Field.h"
#include "db/TableModel.h"
#include "rtl/DateTime.h"

namespace {

using db::FieldType;

class TableModelTest : public dbtest::DbTest {
protected:
    TableModelTest()
        : m_table(
              dbtest::createTable(nullptr, QStringLiteral("TblVacaEmpl"), dbtest::workTableDefs()))
    {
        m_table->fieldByName(QStringLiteral("NOM_EMPL"))
            ->setDisplayLabel(QStringLiteral("Nombres"));
        m_table->fieldByName(QStringLiteral("FEC_INDI"))
            ->setDisplayLabel(QStringLiteral("Fec. Inic. Disfrute"));
        m_source.setDataSet(m_table.get());
        m_model.setDataSource(&m_source);
        // The tests address cells by position in this list: 0 is the employee code, 1 the name, 2
        // PRO_CESA and 3 the date.
        m_model.setColumns({QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"),
                            QStringLiteral("PRO_CESA"), QStringLiteral("FEC_INDI")});
        // Written in lower case while the column is in upper case; the names must match without
        // regard to case for column 0 to be read-only.
        m_model.setReadOnlyFields({QStringLiteral("cod_empl")});
        // Logs only the first row of the range, so "ins 0" means that a row appeared at the top.
        QObject::connect(&m_model, &QAbstractItemModel::rowsInserted, &m_model,
                         [this](const QModelIndex&, int first, int) {
                             m_log.append(QStringLiteral("ins %1").arg(first));
                         });
        QObject::connect(&m_model, &QAbstractItemModel::rowsRemoved, &m_model,
                         [this](const QModelIndex&, int first, int) {
                             m_log.append(QStringLiteral("del %1").arg(first));
                         });
        QObject::connect(&m_model, &QAbstractItemModel::modelReset, &m_model,
                         [this] { m_log.append(QStringLiteral("reset")); });
        QObject::connect(&m_model, &db::TableModel::editRejected, &m_model,
                         [this](const QString& message) { m_log.append(message); });
    }

    void addRow(double employee, const QString& name)
    {
        // Inserts before the current row and leaves the cursor on the new one, so repeated calls
        // stack upwards: Ana and then Luis gives Luis, Ana.
        m_table->insert();
        m_table->fieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(employee);
        m_table->fieldByName(QStringLiteral("NOM_EMPL"))->setAsString(name);
        m_table->fieldByName(QStringLiteral("PRO_CESA"))->setAsString(QStringLiteral("N"));
        m_table->fieldByName(QStringLiteral("FEC_INDI"))
            ->setAsDateTime(rtl::EncodeDate(2019, 7, 1));
        m_table->post();
    }

    QString cell(int row, int column)
    {
        return m_model.data(m_model.index(row, column)).toString();
    }

    // Members are destroyed in reverse order, so the model goes before the source and the source
    // before the table it points to.
    std::unique_ptr<db::ClientDataSet> m_table;
    db::DataSource m_source;
    db::TableModel m_model;
    QStringList m_log;
};

TEST_F(TableModelTest, ShowsRowsAndLabelsAndFollowsInsertsAndDeletes)
{
    addRow(80012, QStringLiteral("Ana"));
    addRow(80013, QStringLiteral("Luis"));
    EXPECT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(m_model.columnCount(), 4);
    EXPECT_EQ(m_model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nombres"));
    // Without a label of its own, the column shows the field's name.
    EXPECT_EQ(m_model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("PRO_CESA"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Luis"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("80012"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("01/07/2019"));
    // The last row is Ana, at index 1, which is why the log expects "del 1".
    m_table->last();
    m_table->deleteRecord();
    EXPECT_EQ(m_model.rowCount(), 1);
    // Closing empties the model with one reset and not with a removal for each row.
    m_table->close();
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_log, QStringList({QStringLiteral("ins 0"), QStringLiteral("ins 0"),
                                  QStringLiteral("del 1"), QStringLiteral("reset")}));
}

// A loop with the controls disabled: the model hears that the table is about
// to change when they are disabled, nothing row by row, and one reset at the
// end, after which it shows every row; the calls nest.
TEST_F(TableModelTest, DisabledControlsHearOneResetForAWholeLoop)
{
    addRow(80012, QStringLiteral("Ana"));
    // Logs the record count at the moment of the signal. "about 1" shows that the model was warned
    // while the table still held only Ana.
    QObject::connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, &m_model, [this] {
        m_log.append(QStringLiteral("about %1").arg(m_table->recordCount()));
    });
    m_log.clear();
    {
        const db::DisabledControls outer(*m_table);
        {
            const db::DisabledControls inner(*m_table);
            addRow(80013, QStringLiteral("Luis"));
            EXPECT_TRUE(m_table->controlsDisabled());
        }
        // The inner guard has ended but the outer one still holds, so this insert and the delete
        // after it must also stay out of the log.
        addRow(80014, QStringLiteral("Eva"));
        m_table->last();
        m_table->deleteRecord();
        EXPECT_EQ(m_log, QStringList{QStringLiteral("about 1")});
    }
    EXPECT_FALSE(m_table->controlsDisabled());
    EXPECT_EQ(m_log, QStringList({QStringLiteral("about 1"), QStringLiteral("reset")}));
    // Luis goes in before Ana and Eva before Luis; deleting the last row removes Ana, which leaves
    // Eva, Luis.
    ASSERT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Eva"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Luis"));
    // Enabled again, the model follows row by row; a stray enable changes nothing.
    m_table->enableControls();
    // Deleting Ana left the cursor on Luis at index 1, so Sara goes in there.
    addRow(80015, QStringLiteral("Sara"));
    EXPECT_EQ(m_log.back(), QStringLiteral("ins 1"));
}

TEST_F(TableModelTest, EditsGoThroughTheDataSetAndBadDatesAreRefused)
{
    addRow(80012, QStringLiteral("Ana"));
    EXPECT_FALSE(m_model.flags(m_model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m_model.flags(m_model.index(0, 3)) & Qt::ItemIsEditable);
    // The edit itself is refused too, not only the flag that a view would look at.
    EXPECT_FALSE(m_model.setData(m_model.index(0, 0), QStringLiteral("1")));
    // A field made read-only in the dataset blocks its column even though the model's own list
    // does not name it.
    m_table->fieldByName(QStringLiteral("NOM_EMPL"))->setReadOnly(true);
    EXPECT_FALSE(m_model.flags(m_model.index(0, 1)) & Qt::ItemIsEditable);

    // The grid may hand over a code with its description; only "S" ends up in the field.
    EXPECT_TRUE(m_model.setData(m_model.index(0, 2), QStringLiteral("S - Si")));
    EXPECT_EQ(m_table->fieldByName(QStringLiteral("PRO_CESA"))->asString(), QStringLiteral("S"));
    EXPECT_TRUE(m_model.setData(m_model.index(0, 3), QStringLiteral("15/08/2019")));
    // Dates are taken both as text and as a QDate.
    EXPECT_TRUE(m_model.setData(m_model.index(0, 3), QDate(2019, 9, 2)));
    EXPECT_EQ(cell(0, 3), QStringLiteral("02/09/2019"));

    m_log.clear();
    // February has no day 31. The refused edit must keep the old date, return the table to Browse
    // so that no half-made edit stays open, and give one message that quotes the text.
    EXPECT_FALSE(m_model.setData(m_model.index(0, 3), QStringLiteral("31/02/2019")));
    EXPECT_EQ(cell(0, 3), QStringLiteral("02/09/2019"));
    EXPECT_EQ(m_table->state(), db::DataSetState::Browse);
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log[0].contains(QStringLiteral("31/02/2019")));
}

TEST_F(TableModelTest, RowBeingInsertedTakesValuesUntilTheCursorLeaves)
{
    addRow(80012, QStringLiteral("Ana"));
    m_table->insert();
    // The new row counts in the model before it is posted.
    EXPECT_EQ(m_model.rowCount(), 2);
    // Editing the row under insertion must not post it, so the state stays Insert and more values
    // can follow.
    EXPECT_TRUE(m_model.setData(m_model.index(0, 1), QStringLiteral("Nueva")));
    EXPECT_EQ(m_table->state(), db::DataSetState::Insert);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Nueva"));
    // Moving the cursor posts the row, which keeps its place and its values.
    m_table->next();
    EXPECT_EQ(m_table->recordCount(), 2);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Nueva"));
}

// An untouched new row is dropped when the grid edits another row; the
// edit must still land on the row the user saw.
TEST_F(TableModelTest, EditingPastAnUntouchedNewRowHitsTheRowShown)
{
    addRow(1, QStringLiteral("Uno"));
    addRow(2, QStringLiteral("Dos"));
    // The rows are Dos, Uno. Inserting at the top gives a blank row, Dos, Uno, so Uno is seen at
    // index 2.
    m_table->first();
    m_table->insert();
    ASSERT_EQ(cell(2, 1), QStringLiteral("Uno"));
    // Leaving the blank row drops it, and Uno moves from index 2 to 1 in the middle of the edit.
    // Using the old index after that would point past the last row.
    EXPECT_TRUE(m_model.setData(m_model.index(2, 1), QStringLiteral("Uno bis")));
    EXPECT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Dos"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Uno bis"));
}

TEST_F(TableModelTest, RetargetsWithTheDataSourceAndForgetsADestroyedDataSet)
{
    auto other = std::unique_ptr<db::ClientDataSet>(dbtest::createTable(
        nullptr, QStringLiteral("Otra"), {{QStringLiteral("NOM_EMPL"), FieldType::String, 5}}));
    other->append();
    other->fields().front()->setAsString(QStringLiteral("X"));
    other->post();
    // Only the source is told of the new dataset; the model must follow it and keep its column
    // list, so the name stays in column 1.
    m_source.setDataSet(other.get());
    EXPECT_EQ(m_model.dataSet(), other.get());
    EXPECT_EQ(m_model.rowCount(), 1);
    EXPECT_EQ(m_model.fieldAt(0), nullptr);  // listed columns the dataset lacks stay empty
    EXPECT_EQ(cell(0, 1), QStringLiteral("X"));
    // Destroyed while still attached: both the source and the model must let go of the pointer,
    // and the model then shows no rows.
    other.reset();
    EXPECT_EQ(m_source.dataSet(), nullptr);
    EXPECT_EQ(m_model.dataSet(), nullptr);
    EXPECT_EQ(m_model.rowCount(), 0);
}

}  // namespace
