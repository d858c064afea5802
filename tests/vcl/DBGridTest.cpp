/*
 * Drives a grid over a client data set, joined by a data source, and checks both directions: what
 * the grid shows when the data set moves or changes, and what the data set holds after cells are
 * chosen, edited or left. The fixture gives three rows and five columns that differ in being read
 * only, having a pick list or carrying an ellipsis button. Dialogs are scripted, so an error the
 * grid reports becomes a recorded call that a test can read. Editing tests open an editor on the
 * first row, change it and read back the cell, the field and the state.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

#include "db/ClientDataSet.h"
#include "db/DataSource.h"
#include "db/Field.h"
#include "rtl/DateFormat.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"
#include "vcl/DBGrid.h"
#include "vcl/ScriptedDialogs.h"
#include "vcl/Style.h"

using namespace Qt::StringLiterals;

namespace {

class DBGridTest : public ::testing::Test {
protected:
    DBGridTest()
    {
        m_table.setObjectName(u"TblVacaEmpl"_s);
        m_table.setFieldDefs({
            {u"COD_EMPL"_s, db::FieldType::Float},
            {u"NOM_EMPL"_s, db::FieldType::String, 25},
            {u"PRO_CESA"_s, db::FieldType::String, 1},
            {u"FEC_INDI"_s, db::FieldType::DateTime},
            {u"FEC_PAGO"_s, db::FieldType::DateTime},
        });
        m_table.createDataSet();
        m_table.fieldByName(u"COD_EMPL"_s)->setDisplayLabel(u"Identificación"_s);
        m_table.fieldByName(u"PRO_CESA"_s)->setDisplayLabel(u"Proc."_s);
        m_table.fieldByName(u"FEC_INDI"_s)->setDisplayLabel(u"Fec. Inic. Disfrute"_s);
        // Each insert goes in front of the current row, so adding 3, 2, 1 leaves the employees in
        // the order 1, 2, 3, with the cursor on row 0.
        for (int employee : {3, 2, 1})
            addRow(employee);
        m_source.setDataSet(&m_table);

        // Each entry gives the field, the designed width (-1 for the default), whether it is read
        // only, its background, its pick list and whether it has the ellipsis button.
        m_grid.setColumns({
            {u"COD_EMPL"_s, 70, true, vcl::readOnlyCellColor()},
            {u"NOM_EMPL"_s, -1, true, vcl::readOnlyCellColor()},
            {u"PRO_CESA"_s, -1, false, {}, {u"S - Si"_s, u"N - No"_s}},
            {u"FEC_INDI"_s, 63, false, {}, {}, true},
            {u"FEC_PAGO"_s, 63},
        });
        m_grid.setDataSource(&m_source);
        m_grid.resize(600, 200);
        m_grid.show();
    }

    // The number also serves as the day in July 2024, so it must be from 1 to 31. FEC_PAGO is left
    // without a value.
    void addRow(int employee)
    {
        m_table.insert();
        m_table.fieldByName(u"COD_EMPL"_s)->setAsInteger(employee);
        m_table.fieldByName(u"NOM_EMPL"_s)->setAsString(u"Empleado %1"_s.arg(employee));
        m_table.fieldByName(u"PRO_CESA"_s)->setAsString(u"N"_s);
        m_table.fieldByName(u"FEC_INDI"_s)->setAsDateTime(rtl::EncodeDate(2024, 7, employee));
        m_table.post();
    }

    // Opens the editor of a cell of the first row.
    QWidget* openEditor(int column)
    {
        const QModelIndex index = m_grid.model()->index(0, column);
        // Making the cell current first also moves the data set to that row, so what is typed
        // later goes to the record shown there.
        m_grid.setCurrentIndex(index);
        m_grid.edit(index);
        // Null when the cell opened no editor, which is why callers assert on the result or on its
        // cast.
        return m_grid.indexWidget(index);
    }

    // When this returns, the text has either been written and posted or been refused with a
    // dialog.
    static void pressEnter(QWidget* editor)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &press);
        // The delegate commits in a queued call, after the editor's own handling.
        QApplication::processEvents();
    }

    // The text as the grid displays it, which can be read for any row without moving the data
    // set's cursor.
    QString cell(int row, int column) const
    {
        return m_grid.model()->index(row, column).data().toString();
    }

    // Declared first, so the day/month/year format is in force before any other member exists and
    // until all of them are gone.
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    vcl::ScriptedDialogs m_dialogs;
    // Refers to m_dialogs, so it has to come after it and be destroyed before it.
    vcl::ScopedDialogs m_scoped{m_dialogs};
    db::ClientDataSet m_table;
    db::DataSource m_source;
    // Declared last and so destroyed first, while the source and the table it shows still exist.
    vcl::DBGrid m_grid;
};

TEST_F(DBGridTest, ColumnsShowLabelsWidthsAndEditability)
{
    const QAbstractItemModel& model = *m_grid.model();
    ASSERT_EQ(model.columnCount(), 5);
    // Fields without a display label, here NOM_EMPL and FEC_PAGO, show their field name.
    const QStringList titles{u"Identificación"_s, u"NOM_EMPL"_s, u"Proc."_s,
                             u"Fec. Inic. Disfrute"_s, u"FEC_PAGO"_s};
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(model.headerData(i, Qt::Horizontal).toString(), titles[i]);

    // Compared with the grid's own conversion and not with 70, because the pixels depend on the
    // font in use.
    EXPECT_EQ(m_grid.columnWidth(0), m_grid.designedWidth(70));
    EXPECT_EQ(m_grid.columnWidth(3), m_grid.designedWidth(63));
    // Defaults: 25 digits for the name; the title for the one-letter field.
    EXPECT_EQ(m_grid.columnWidth(1), m_grid.defaultColumnWidth(1));
    // 25 is the size of NOM_EMPL; the column must be wider than the bare digits.
    EXPECT_GT(m_grid.columnWidth(1), m_grid.fontMetrics().horizontalAdvance(QString(25, u'0')));
    EXPECT_GE(m_grid.columnWidth(2),
              QFontMetrics(m_grid.horizontalHeader()->font()).horizontalAdvance(u"Proc."_s));

    // The first two columns are the read-only ones of the fixture.
    const bool editable[] = {false, false, true, true, true};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bool(model.flags(model.index(0, i)) & Qt::ItemIsEditable), editable[i]);
    }

    EXPECT_EQ(m_grid.horizontalHeader()->font().family(), vcl::arialFont(11).family());
    EXPECT_EQ(m_grid.horizontalHeader()->font().pixelSize(), 11);
    EXPECT_EQ(m_grid.horizontalHeader()->palette().color(QPalette::ButtonText), QColor(Qt::black));
}

// The design's widths were measured in a font of 5-pixel average characters.
TEST_F(DBGridTest, DesignedWidthsScaleWithTheGridsFont)
{
    const int before = m_grid.columnWidth(0);
    EXPECT_GT(before, 70) << "the grid's font is wider than the design's";
    QFont larger = m_grid.font();
    // The size comes from QFontInfo because QFont::pixelSize() answers -1 for a font that was set
    // in points.
    larger.setPixelSize(2 * QFontInfo(m_grid.font()).pixelSize());
    m_grid.setFont(larger);
    EXPECT_EQ(m_grid.columnWidth(0), m_grid.designedWidth(70));
    // Twice the font size need not give exactly twice the width once rounded, so half as much
    // again is enough: a column of 80 has to pass 120.
    EXPECT_GT(m_grid.columnWidth(0), before * 3 / 2);
    // Columns without a designed width follow the new font too.
    EXPECT_EQ(m_grid.columnWidth(1), m_grid.defaultColumnWidth(1));
}

TEST_F(DBGridTest, ReadOnlyColumnsPaintTheirColourOnTheTooltipBackground)
{
    // The current cell and the selection are both cleared, since their highlight would cover the
    // colours to be read.
    m_grid.setCurrentIndex({});
    m_grid.clearSelection();
    const QImage shot = m_grid.viewport()->grab().toImage();
    // The last row, a few pixels into each cell, clear of text.
    const int y = m_grid.rowViewportPosition(2) + 2;
    const auto colourAt = [&](int column) {
        return QColor(
            shot.pixel(m_grid.columnViewportPosition(column) + m_grid.columnWidth(column) - 3, y));
    };
    EXPECT_EQ(colourAt(0), QColor(0xE9, 0xE9, 0xE9));
    EXPECT_EQ(colourAt(1), QColor(0xE9, 0xE9, 0xE9));
    // FEC_PAGO names no colour of its own and shows the grid's background.
    EXPECT_EQ(colourAt(4), vcl::infoBackgroundColor());
}

TEST_F(DBGridTest, PickListChoiceStoresTheFieldsShareOfIt)
{
    auto* combo = qobject_cast<QComboBox*>(openEditor(2));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), u"S - Si"_s);
    EXPECT_EQ(combo->itemText(1), u"N - No"_s);
    // The field holds just "N", and the editor opens on the entry that begins with it.
    EXPECT_EQ(combo->currentText(), u"N - No"_s);

    combo->setCurrentIndex(0);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself.
    emit combo->activated(0);

    EXPECT_EQ(m_table.currentPosition(), 0);
    // PRO_CESA is one character long, so of "S - Si" it takes the "S". The value is already posted
    // here, without any events processed in between.
    EXPECT_EQ(m_table.fieldByName(u"PRO_CESA"_s)->asString(), u"S"_s);
    EXPECT_EQ(m_table.state(), db::DataSetState::Browse);
    EXPECT_EQ(cell(0, 2), u"S"_s);
}

TEST_F(DBGridTest, OnlyEllipsisColumnsCarryTheButtonAndItRunsGuarded)
{
    QList<QString> clicked;
    m_grid.onEditButtonClick = [&](QObject& sender) {
        EXPECT_EQ(&sender, &m_grid);
        clicked << m_grid.selectedField()->fieldName();
        // Thrown on purpose: the grid has to turn it into an exception dialog instead of letting
        // it escape from the action's trigger.
        throw rtl::EConvertError(u"falla del botón"_s);
    };
    // The pick list and the plain date have no button, and calling editButtonClick on them must
    // not reach the handler either.
    for (int column : {2, 4}) {
        SCOPED_TRACE(column);
        QWidget* editor = openEditor(column);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->findChild<QAction*>(u"ellipsis"_s), nullptr);
        m_grid.editButtonClick();
        m_grid.closePersistentEditor(m_grid.currentIndex());
    }
    EXPECT_TRUE(clicked.isEmpty());

    auto* edit = qobject_cast<QLineEdit*>(openEditor(3));
    ASSERT_NE(edit, nullptr);
    QAction* ellipsis = edit->findChild<QAction*>(u"ellipsis"_s);
    ASSERT_NE(ellipsis, nullptr);
    edit->setText(u"tecleado"_s);
    ellipsis->trigger();

    // Inside the handler selectedField() is already the field of the column whose button was
    // pressed.
    EXPECT_EQ(clicked, QList<QString>{u"FEC_INDI"_s});
    ASSERT_EQ(m_dialogs.calls().size(), 1);
    EXPECT_EQ(m_dialogs.calls()[0].kind, vcl::DialogKind::Exception);
    EXPECT_EQ(m_dialogs.calls()[0].text, u"falla del botón"_s);
    // The typed text was dropped, not written.
    EXPECT_EQ(cell(0, 3), u"01/07/2024"_s);
    EXPECT_EQ(m_table.state(), db::DataSetState::Browse);
}

TEST_F(DBGridTest, TypedDateIsStoredAndATextThatIsNoDateIsRefused)
{
    auto* edit = qobject_cast<QLineEdit*>(openEditor(4));
    ASSERT_NE(edit, nullptr);
    edit->setText(u"15/08/2024"_s);
    pressEnter(edit);
    // The record read is the first one, where opening the editor left the cursor.
    EXPECT_EQ(m_table.fieldByName(u"FEC_PAGO"_s)->asDateTime(), rtl::EncodeDate(2024, 8, 15));
    EXPECT_TRUE(m_dialogs.calls().isEmpty());

    // The expected message is taken from the conversion itself, so the wording is not repeated
    // here. If the conversion did not throw, the text would stay empty and the assertion below
    // would stop the test.
    QString expected;
    try {
        rtl::StrToDateTime(u"32/13/2024"_s);
    } catch (const rtl::EConvertError& error) {
        expected = error.message();
    }
    ASSERT_FALSE(expected.isEmpty());
    // The editor with the button and the plain one must refuse alike. Column 4 holds 15/08/2024
    // from the first half, so both have a value to keep.
    for (int column : {3, 4}) {
        SCOPED_TRACE(column);
        // Makes the count of one below belong to this column alone.
        m_dialogs.clearCalls();
        const QString before = cell(0, column);
        edit = qobject_cast<QLineEdit*>(openEditor(column));
        ASSERT_NE(edit, nullptr);
        edit->setText(u"32/13/2024"_s);
        pressEnter(edit);

        ASSERT_EQ(m_dialogs.calls().size(), 1);
        EXPECT_EQ(m_dialogs.calls()[0].kind, vcl::DialogKind::Exception);
        EXPECT_EQ(m_dialogs.calls()[0].text, expected);
        EXPECT_EQ(cell(0, column), before);
        // A refused text leaves no edit pending on the row.
        EXPECT_EQ(m_table.state(), db::DataSetState::Browse);
    }
}

TEST_F(DBGridTest, CurrentCellAndCursorFollowEachOther)
{
    // First the cursor leads and the grid follows, then the other way round.
    m_table.moveTo(2);
    EXPECT_EQ(m_grid.currentIndex().row(), 2);

    m_grid.setCurrentIndex(m_grid.model()->index(1, 3));
    EXPECT_EQ(m_table.currentPosition(), 1);
    EXPECT_EQ(m_grid.selectedField()->fieldName(), u"FEC_INDI"_s);

    // A new row appears at the cursor and the grid goes with it; leaving it
    // untouched drops it and lands on the row clicked.
    m_table.insert();
    EXPECT_EQ(m_grid.currentIndex().row(), 1);
    ASSERT_EQ(m_grid.model()->rowCount(), 4);
    // The rows are now 1, the new one, 2, 3, so row 3 is employee 3. Once the untouched row is
    // dropped the same record stands at row 2, and both the cursor and the current cell must name
    // it there.
    m_grid.setCurrentIndex(m_grid.model()->index(3, 0));
    EXPECT_EQ(m_table.recordCount(), 3);
    EXPECT_EQ(m_table.currentPosition(), 2);
    EXPECT_EQ(m_grid.currentIndex().row(), 2);
    EXPECT_EQ(m_table.fieldByName(u"COD_EMPL"_s)->asInteger(), 3);

    // With the last record gone the cursor has to land on another row, and the grid must agree
    // with it.
    m_table.last();
    m_table.deleteRecord();
    EXPECT_EQ(m_grid.currentIndex().row(), m_table.currentPosition());
}

TEST_F(DBGridTest, TheCursorsRowIsScrolledIntoSightOnceControlReturns)
{
    const auto inSight = [this](int row) {
        // The whole cell has to lie inside the viewport; one cut off at the edge does not count.
        const QRect cell = m_grid.visualRect(m_grid.model()->index(row, 0));
        return m_grid.viewport()->rect().contains(cell);
    };
    // A load: rows appended one by one, far past the grid's height, while
    // the grid shows and while it is hidden.
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        // Each round starts from the top, so that reaching the end is the work of this load. The
        // second round adds its 297 rows to the 300 already there.
        m_table.first();
        QApplication::processEvents();
        m_grid.setHidden(hidden);
        for (int employee = 4; employee <= 300; ++employee) {
            m_table.append();
            m_table.fieldByName(u"COD_EMPL"_s)->setAsInteger(employee);
            m_table.post();
            // The current row keeps up with every post although no events are processed; only the
            // scrolling may wait.
            ASSERT_EQ(m_grid.currentIndex().row(), m_table.currentPosition()) << employee;
        }
        // Changes nothing in the first round; in the second the grid has to find its place after
        // having been hidden for the whole load.
        m_grid.show();
        QApplication::processEvents();
        const int last = m_grid.model()->rowCount() - 1;
        EXPECT_EQ(m_grid.currentIndex().row(), last);
        // One cell only: the selection moved along with the cursor and did not grow with each row.
        EXPECT_EQ(m_grid.selectionModel()->selectedIndexes(),
                  QModelIndexList{m_grid.model()->index(last, 0)});
        EXPECT_TRUE(inSight(last));
        // Proves that the view did scroll and was not simply tall enough for all rows.
        EXPECT_FALSE(inSight(0));
    }

    const int last = m_grid.model()->rowCount() - 1;
    m_table.first();
    QApplication::processEvents();
    EXPECT_EQ(m_grid.currentIndex().row(), 0);
    EXPECT_TRUE(inSight(0));
    EXPECT_FALSE(inSight(last));
}

TEST_F(DBGridTest, ARetargetedSourceIsFollowedAndTheOldDataSetNoLonger)
{
    db::ClientDataSet other;
    // With the same fields the grid's columns apply to the new data set as they are, widths
    // included.
    other.setFieldDefs(m_table.fieldDefs());
    other.createDataSet();
    // Inserted in front of each other, so 8 is row 0 and 9 is row 1.
    for (int employee : {9, 8}) {
        other.insert();
        other.fieldByName(u"COD_EMPL"_s)->setAsInteger(employee);
        other.post();
    }
    m_source.setDataSet(&other);
    EXPECT_EQ(m_grid.model()->rowCount(), 2);
    EXPECT_EQ(m_grid.columnWidth(0), m_grid.designedWidth(70));
    other.moveTo(1);
    EXPECT_EQ(m_grid.currentIndex().row(), 1);
    m_table.moveTo(0);
    EXPECT_EQ(m_grid.currentIndex().row(), 1);
    // Moving in the grid now moves the cursor of the new data set.
    m_grid.setCurrentIndex(m_grid.model()->index(0, 0));
    EXPECT_EQ(other.currentPosition(), 0);
}

TEST_F(DBGridTest, ARowTheDataSetCannotPostKeepsTheCurrentCell)
{
    // Leaving an edited row posts it, and a required field without a value makes that post fail.
    m_table.fieldByName(u"NOM_EMPL"_s)->setRequired(true);
    m_table.moveTo(1);
    m_table.edit();
    m_table.fieldByName(u"NOM_EMPL"_s)->clear();

    m_grid.setCurrentIndex(m_grid.model()->index(0, 0));

    ASSERT_EQ(m_dialogs.calls().size(), 1);
    EXPECT_EQ(m_dialogs.calls()[0].kind, vcl::DialogKind::Exception);
    EXPECT_TRUE(m_dialogs.calls()[0].text.contains(u"NOM_EMPL"_s));
    // The grid goes back to the row being edited, and the edit stays open so that the missing
    // value can still be typed.
    EXPECT_EQ(m_table.currentPosition(), 1);
    EXPECT_EQ(m_grid.currentIndex().row(), 1);
    EXPECT_EQ(m_table.state(), db::DataSetState::Edit);
}

TEST_F(DBGridTest, AWidthTheUserGaveSurvivesAReopenUntilTheTitlesMenuRestoresIt)
{
    const int designed = m_grid.columnWidth(0);
    const int designedDate = m_grid.columnWidth(3);
    int changes = 0;
    QObject::connect(&m_grid, &vcl::DBGrid::userWidthsChanged, [&changes] { ++changes; });
    // Resizing the section from outside the grid counts as the user's own change.
    m_grid.horizontalHeader()->resizeSection(0, 120);
    // Widths are kept by field name, and only for the columns that were changed.
    EXPECT_EQ(m_grid.userWidths(), (QHash<QString, int>{{u"COD_EMPL"_s, 120}}));
    EXPECT_EQ(changes, 1);

    // Reopening lays the columns out again: a user's width comes first, the designed one applies
    // elsewhere.
    m_table.close();
    m_table.open();
    EXPECT_EQ(m_grid.columnWidth(0), 120);
    EXPECT_EQ(m_grid.columnWidth(3), designedDate);

    QAction* restore = m_grid.horizontalHeader()->findChild<QAction*>(u"restoreWidths"_s);
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(m_grid.horizontalHeader()->actions().contains(restore));
    EXPECT_EQ(restore->text(), u"Restaurar anchos originales"_s);
    restore->trigger();
    EXPECT_EQ(m_grid.columnWidth(0), designed);
    EXPECT_TRUE(m_grid.userWidths().isEmpty());
    // Restoring is itself a change of the user's widths and is announced once.
    EXPECT_EQ(changes, 2);

    // Widths given by the program are applied without the signal, so code that stores widths on
    // the signal is not called for those it has just set.
    m_grid.setUserWidths({{u"FEC_INDI"_s, 90}});
    EXPECT_EQ(m_grid.columnWidth(3), 90);
    EXPECT_EQ(changes, 2);
}

TEST_F(DBGridTest, SelectedRowsAreThoseWithASelectedCellOnceEachInOrder)
{
    QItemSelectionModel& selection = *m_grid.selectionModel();
    const QAbstractItemModel& model = *m_grid.model();
    // Row 2 is selected before row 0 and in two separate cells, while row 0 has all five cells
    // selected: the answer must still be 0, 2.
    selection.select(model.index(2, 1), QItemSelectionModel::ClearAndSelect);
    selection.select(QItemSelection(model.index(0, 0), model.index(0, 4)),
                     QItemSelectionModel::Select);
    selection.select(model.index(2, 3), QItemSelectionModel::Select);

    EXPECT_EQ(m_grid.selectedRows(), (QList<int>{0, 2}));
}

}  // namespace
