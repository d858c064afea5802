// What a clerk does with many rows of the vacation grid at once, driven on
// the real form over the scenario company: marks, one date for the selected
// rows, find, the printed list, the marked rows' summary in the status bar
// and what the form remembers for its user.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include <memory>

#include "FormHarness.h"
#include "Scenario.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UNmPvaca/GridActions.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "module/UNmPvaca/UserPreferences.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "report/PdfExport.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "support/BackendTest.h"
#include "vcl/DBGrid.h"

using UNmPvaca::GridActions;
using UNmPvaca::TFrmNmPvaca;
using UNmPvaca::UserPreferences;

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::Backend;
using morvat::testing::FormHarness;

// The loaded scenario's rows, in grid order: contract and pending days.
//   0 C-103 15   1 C-102B 15   2 C-102B 5   3 C-102A 15   4 C-102A 5
//   5 C-101 15   6 C-101 15    7 C-101 1,5  8 C-101 0,6   9 C-101 5
constexpr int kRows = 10;

// Every test here drives the form's real grid actions and reads the result back from the client
// table behind the grid. prepare() gives each test a fresh form with the same ten rows loaded, so
// row numbers and sums can be written as constants. Dialog answers are queued before an action is
// triggered, because the action asks for them while trigger() is still running.
class GridActionsTest : public morvat::testing::BackendTest {
protected:
    void prepare() override
    {
        // Settings on disk outlive a test. They must be emptied before the form opens, since a
        // form opens on the widths and company remembered from an earlier one.
        QSettings(QSettings::IniFormat, QSettings::UserScope, u"morvat"_s, u"DIzArudo"_s).clear();
        m_harness = morvat::testing::ScenarioHarness(testDatabase());
        m_harness->open();
        m_harness->queryByExample({FormHarness::equals(u"cod_empr"_s, u"7"_s)});
        // The tests index rows by number, so a load of another size is reported here. The ASSERT
        // leaves prepare() alone and does not throw.
        ASSERT_EQ(table().recordCount(), kRows);
        // Loading ends with a dialog of its own. Dropping it lets the tests count calls from index
        // 0.
        dialogs().clearCalls();
    }

    TFrmNmPvaca& form() const { return m_harness->form(); }
    GridActions& actions() const { return *form().gridActions(); }
    vcl::ScriptedDialogs& dialogs() const { return m_harness->dialogs(); }
    db::ClientDataSet& table() const { return *m_harness->vacation().TblVacaEmpl; }

    // The ASSERT returns from this helper, not from the calling test. Qt ignores trigger() on a
    // disabled action, so that case shows up as unchanged data.
    void trigger(const QString& name)
    {
        QAction* entry = actions().action(name);
        ASSERT_NE(entry, nullptr) << name.toStdString();
        entry->trigger();
    }

    // The user selects whole rows of the grid.
    void selectRows(const QList<int>& rows)
    {
        // Working on the selection model leaves the grid's current row alone, so a test can keep
        // the cursor and the selection on different rows.
        QItemSelectionModel& selection = *form().DBGTblVacaEmpl->selectionModel();
        selection.clearSelection();
        // Each call adds one row to the selection. Without the Rows flag just the cell in column 0
        // would be selected.
        for (int row : rows)
            selection.select(form().DBGTblVacaEmpl->model()->index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // One value per row, joined by a space. An empty value still keeps its place, so splitting at
    // spaces gives one entry per row as long as the values hold no spaces themselves.
    QString column(const QString& field) const
    {
        QStringList texts;
        for (const QStringList& row : m_harness->rows({field}))
            texts << row[0];
        return texts.join(u' ');
    }

    QString summary() const { return actions().summaryLabel().text(); }

    // Declared before the harness and so destroyed after it: the decimal comma and day-first dates
    // hold for the whole life of the form.
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    std::unique_ptr<FormHarness> m_harness;
};

TEST_P(GridActionsTest, MarksGoToEveryRowOrToTheSelectedOnesAndTheStatusBarCountsTheirDays)
{
    const QLabel& label = actions().summaryLabel();
    EXPECT_EQ(label.parentWidget(), form().StatusBar1);
    EXPECT_EQ(summary(), u"Marcados: 0    Días: 0"_s);

    trigger(u"markAll"_s);
    EXPECT_EQ(column(u"PRO_CESA"_s), u"S S S S S S S S S S"_s);
    // 15+15+5+15+5+15+15+1,5+0,6+5 = 92,1, with the decimal comma of the format settings.
    EXPECT_EQ(summary(), u"Marcados: 10    Días: 92,1"_s);

    trigger(u"unmarkAll"_s);
    EXPECT_EQ(column(u"PRO_CESA"_s), u"N N N N N N N N N N"_s);
    EXPECT_EQ(summary(), u"Marcados: 0    Días: 0"_s);

    // The cursor stands outside the selected rows, so the check on position 5 below would notice
    // an action that walks the table and does not come back.
    table().moveTo(5);
    selectRows({2, 7});
    trigger(u"markSelected"_s);
    EXPECT_EQ(column(u"PRO_CESA"_s), u"N N S N N N N S N N"_s);
    // Row 2 holds 5 days and row 7 holds 1,5.
    EXPECT_EQ(summary(), u"Marcados: 2    Días: 6,5"_s);
    // The clerk's place and selection stay for the next action.
    EXPECT_EQ(table().currentPosition(), 5);
    EXPECT_EQ(form().DBGTblVacaEmpl->selectedRows(), (QList<int>{2, 7}));
    // Browse means that the edit of the last marked row was posted and not left open.
    EXPECT_EQ(table().state(), db::DataSetState::Browse);

    // A mark typed in the grid counts as well.
    m_harness->mark(1);
    // Row 1 adds its 15 days to the 6,5 of before.
    EXPECT_EQ(summary(), u"Marcados: 3    Días: 21,5"_s);
    // So does a row typed in whole, which holds no mark and no days at first.
    table().append();
    // The appended row is still being inserted here, and neither figure may move because of it.
    EXPECT_EQ(summary(), u"Marcados: 3    Días: 21,5"_s);
    table().fieldByName(u"PRO_CESA"_s)->setAsString(u"S"_s);
    table().post();
    // The mark adds one to the count, while the empty days add nothing to the sum.
    EXPECT_EQ(summary(), u"Marcados: 4    Días: 21,5"_s);
    EXPECT_TRUE(dialogs().calls().isEmpty());
}

// Both date actions run through the same steps: a cancelled picker first, which must change
// nothing, then an answered one.
TEST_P(GridActionsTest, OneDatePickedOnceGoesToEverySelectedRow)
{
    struct Case {
        const char* action;
        QString field;
        QString caption;
    };
    const Case cases[] = {
        {"startDate", u"FEC_INDI"_s, u"Fec. Inic. Disfrute"_s},
        {"paymentDate", u"FEC_PAGO"_s, u"Fecha Pago"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Taken per field, because the second case starts from the table the first one has already
        // changed.
        const QString before = column(c.field);
        // Cleared in each pass so that index 0 is the cancelled picker and index 1 the answered
        // one.
        dialogs().clearCalls();
        table().moveTo(1);
        selectRows({1, 3, 4});
        dialogs().queueDateCancel();
        trigger(QString::fromLatin1(c.action));
        EXPECT_EQ(column(c.field), before);

        dialogs().queueDate(rtl::EncodeDate(2019, 4, 1));
        trigger(QString::fromLatin1(c.action));
        // Two triggers give two calls although three rows are selected: the date is asked for once
        // per action, not once per row.
        ASSERT_EQ(dialogs().calls().size(), 2);
        EXPECT_EQ(dialogs().calls()[1].kind, vcl::DialogKind::DatePicker);
        EXPECT_EQ(dialogs().calls()[1].caption, c.caption);
        // split() keeps empty parts, so rows without a date still hold their index.
        const QStringList dates = column(c.field).split(u' ');
        for (int row = 0; row < kRows; ++row) {
            SCOPED_TRACE(row);
            // Compares both ways: a selected row must show the date and an unselected one must
            // not. The loaded start dates are 15/03/2019, so a match can come from the action
            // alone.
            EXPECT_EQ(dates[row] == u"01/04/2019"_s, row == 1 || row == 3 || row == 4);
        }
    }
}

// The selected rows are taken in grid order: row 1 is marked, row 3 fails when posted, and row 4
// is not reached.
TEST_P(GridActionsTest, ARowTheTableRefusesStopsTheLoopThereWithItsMessage)
{
    // A row that cannot be posted, as typing into it would find.
    table().moveTo(3);
    // The name is emptied and posted while the field is still optional. With setRequired(true)
    // first, this post would already be refused.
    table().edit();
    table().fieldByName(u"NOM_EMPL"_s)->clear();
    table().post();
    table().fieldByName(u"NOM_EMPL"_s)->setRequired(true);
    // Starting from row 0 makes the later position 3 the work of the action and not a leftover of
    // this setup.
    table().moveTo(0);

    selectRows({1, 3, 4});
    trigger(u"markSelected"_s);

    EXPECT_EQ(column(u"PRO_CESA"_s), u"N S N N N N N N N N"_s);
    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls()[0].kind, vcl::DialogKind::Exception);
    EXPECT_TRUE(dialogs().calls()[0].text.contains(u"NOM_EMPL"_s));
    // Here, unlike after a complete run, the cursor is not put back: it stays on the refused row
    // so that the clerk sees which one it is.
    EXPECT_EQ(table().currentPosition(), 3);
    // The failed edit is given up, which is why row 3 still shows N above.
    EXPECT_EQ(table().state(), db::DataSetState::Browse);
    // Row 1 stays marked with its 15 days; what was posted before the failure is not undone.
    EXPECT_EQ(summary(), u"Marcados: 1    Días: 15"_s);
}

TEST_P(GridActionsTest, FindMovesToTheNextRowThatHoldsTheTextAndGoesRound)
{
    // Kept to show at the end that finding moves the cursor and leaves the rows in their order.
    const QString order = column(u"NRO_CONT"_s);
    QAction* find = actions().action(u"find"_s);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->shortcut(), QKeySequence(QKeySequence::Find));
    // In Qt a shortcut works through the widgets its action was added to, so the key needs the
    // action on the grid itself.
    EXPECT_TRUE(form().DBGTblVacaEmpl->actions().contains(find));

    struct Step {
        const char* action;
        const char* typed;  // null: no dialog answer
        int row;
    };
    // The steps build on one another, as each search starts after the current row. From row 0,
    // "c-102a" passes the two C-102B rows and stops at 3. From row 5, "103" passes rows 6 to 9 and
    // stops at row 0.
    const Step steps[] = {
        {"find", "c-102a", 3},                               // the contract, letter case ignored
        {"findNext", nullptr, 4}, {"findNext", nullptr, 3},  // round from the last match
        {"find", "ana maría", 5},                            // a name
        {"find", "103", 0},  // the employee's code, round past the end
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        // findNext repeats the last text without a dialog, so no answer is queued for it.
        if (step.typed)
            dialogs().queueText(QString::fromUtf8(step.typed));
        trigger(QString::fromLatin1(step.action));
        // The table's cursor and the grid's current cell are checked apart, since both must land
        // on the match.
        EXPECT_EQ(table().currentPosition(), step.row);
        EXPECT_EQ(form().DBGTblVacaEmpl->currentIndex().row(), step.row);
    }
    EXPECT_EQ(column(u"NRO_CONT"_s), order);

    dialogs().clearCalls();
    dialogs().queueText(u"ZZZ"_s);
    trigger(u"find"_s);
    // A search without a match leaves the cursor where the last step put it, on row 0.
    EXPECT_EQ(table().currentPosition(), 0);
    ASSERT_EQ(dialogs().calls().size(), 2);
    EXPECT_EQ(dialogs().calls()[0].kind, vcl::DialogKind::TextInput);
    EXPECT_EQ(dialogs().calls()[1].kind, vcl::DialogKind::Information);
    EXPECT_EQ(dialogs().calls()[1].text, u"Ningún registro contiene \"ZZZ\"."_s);
}

TEST_P(GridActionsTest, TheListPrintsTheGridsColumnsForEveryRowOrTheSelectedOnes)
{
    // The right button (or the menu key) on the grid offers every action.
    form().show();
    // Stands in for the right click. The handler has to show the menu without waiting for it to
    // close, or the test would hang here.
    emit form().DBGTblVacaEmpl->customContextMenuRequested(QPoint(20, 20));
    QMenu& menu = actions().contextMenu();
    EXPECT_TRUE(menu.isVisible());
    for (QAction* entry : actions().actions())
        EXPECT_TRUE(menu.actions().contains(entry)) << entry->objectName().toStdString();
    menu.hide();

    trigger(u"printAll"_s);
    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls()[0].kind, vcl::DialogKind::ReportPreview);
    EXPECT_EQ(dialogs().calls()[0].caption, u"Programación de Vacaciones Aplazadas/Causadas"_s);
    EXPECT_EQ(dialogs().calls()[0].text, u"1"_s);

    // Rows 0 and 9 are the first and the last. Row 9 is one of five C-101 rows, so the count of 1
    // below shows that its neighbours were left out.
    const report::Document selected = actions().listDocument({0, 9});
    ASSERT_EQ(selected.pageCount(), 1);
    QStringList printed;
    // Whole text items are collected, so the contains() and count() calls below compare complete
    // texts and not parts of them.
    for (const report::PageTextLine& line : selected.textLines(0))
        printed << line.text;
    for (const QString& text :
         {u"Identificación"_s, u"Contrato"_s, u"Apellidos"_s, u"C-103"_s, u"Página 1 de 1"_s})
        EXPECT_TRUE(printed.contains(text)) << text.toStdString();
    EXPECT_EQ(printed.count(u"C-101"_s), 1);
    EXPECT_FALSE(printed.contains(u"C-102A"_s));

    // Writes a sample PDF and a picture of the menu when the variable names a folder; no check
    // depends on it.
    if (const QByteArray dir = qgetenv("MORVAT_SCREENSHOTS"); !dir.isEmpty()) {
        report::exportToPdf(actions().listDocument(actions().allRows()),
                            QDir(QString::fromLocal8Bit(dir)).filePath(u"grid-list.pdf"_s));
        // visualRect() answers in viewport coordinates, so the point is mapped from the viewport
        // and not from the grid, whose headers would shift it.
        const QRect cell =
            form().DBGTblVacaEmpl->visualRect(form().DBGTblVacaEmpl->model()->index(2, 3));
        actions().contextMenu().popup(
            form().DBGTblVacaEmpl->viewport()->mapToGlobal(cell.center()));
        actions().contextMenu().grab().save(
            QDir(QString::fromLocal8Bit(dir)).filePath(u"grid-menu.png"_s));
        actions().contextMenu().hide();
    }
}

TEST_P(GridActionsTest, TheExportWritesTheGridsFieldsOfEveryRowOrTheSelectedOnesAsTheBatchDoes)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"seleccion.csv"_s);
    // Selected in reverse on purpose: the file must still list row 0 before row 4.
    selectRows({4, 0});
    dialogs().queueFileName(path);
    trigger(u"exportSelected"_s);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // A header, two rows and the empty piece after the final line break make four.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0],
              "COD_EMPL,NOM_EMPL,APE_EMPL,NRO_CONT,EST_VACA,PER_DISF,SEC_EMPL,FEC_DESD,"
              "FEC_HAST,DIA_PEND,PRO_CESA,FEC_INDI,FEC_PAGO");
    // The file writes dates as 2018-03-01 where the grid shows 01/03/2018, and leaves empty names
    // as empty fields.
    EXPECT_TRUE(lines[1].startsWith("103,,,C-103,C,1,1,2018-03-01,2019-02-28,15,N,2019-03-15,"));
    EXPECT_TRUE(lines[2].startsWith("102,BRUNO,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(",C-102A,C,2,4,2018-01-01,2018-12-31,5,N,"));
    EXPECT_EQ(lines[3], "");
    ASSERT_EQ(dialogs().calls().size(), 2);
    EXPECT_EQ(dialogs().calls()[0].kind, vcl::DialogKind::SaveFile);
    EXPECT_EQ(dialogs().calls()[1].text, u"Se exportaron 2 registros a %1."_s.arg(path));

    dialogs().queueFileName(path);
    trigger(u"exportAll"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The same path is used again: ten rows and the header give 11 line breaks. Appending to the
    // first export would give 14.
    EXPECT_EQ(file.readAll().count('\n'), kRows + 1);
}

TEST_P(GridActionsTest, AnExportOntoTheSessionsDatabaseIsRefusedAndTheDatabaseKept)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "a server's database is no file of this machine";
    // On SQLite the alias is the path of the database file, so it can be offered as the export's
    // target.
    const QString database = testDatabase().alias();
    // The whole content is kept for a byte-by-byte comparison. A file that cannot be opened gives
    // an empty array, which the ASSERT below turns into a failure.
    const QByteArray before = [&database] {
        QFile file(database);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    dialogs().queueFileName(database);
    trigger(u"exportAll"_s);

    // The file dialog comes first and the refusal second, so the target is checked after the user
    // has picked it.
    ASSERT_EQ(dialogs().calls().size(), 2);
    EXPECT_EQ(dialogs().calls()[1].kind, vcl::DialogKind::Exception);
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_P(GridActionsTest, WidthsAndTheCompanyPickedAreRememberedForTheUser)
{
    vcl::DBGrid& grid = *form().DBGTblVacaEmpl;
    // The width before any change, needed at the end to check what restoring brings back.
    const int designed = grid.columnWidth(3);
    grid.horizontalHeader()->resizeSection(3, 140);
    m_harness->selectCompany(8);
    const QString user = OMvGnProceOP::gStCodiUsua;
    // The whole map is compared: the resized column is stored under its field name, and columns
    // left at their width are not stored.
    EXPECT_EQ(UserPreferences(user).columnWidths(), (QHash<QString, int>{{u"NRO_CONT"_s, 140}}));
    EXPECT_EQ(UserPreferences(user).lastCompany(), 8);
    EXPECT_EQ(UserPreferences(u"OTRO"_s).lastCompany(), std::nullopt);

    // The host names no company: the form opens on the user's last one.
    m_harness.reset();
    // The old form is destroyed first; a plain assignment would build the new harness while the
    // old one was still open. The grid reference above dies with the old form, so the grid is
    // fetched anew from here on.
    m_harness = std::make_unique<FormHarness>(testDatabase());
    m_harness->open();
    EXPECT_EQ(form().selectedCompany(), 8);
    EXPECT_EQ(form().DBGTblVacaEmpl->columnWidth(3), 140);

    QAction* restore =
        form().DBGTblVacaEmpl->horizontalHeader()->findChild<QAction*>(u"restoreWidths"_s);
    ASSERT_NE(restore, nullptr);
    restore->trigger();
    EXPECT_EQ(form().DBGTblVacaEmpl->columnWidth(3), designed);
    // Restoring also drops the stored width, so the next form would open on the designed one.
    EXPECT_TRUE(UserPreferences(user).columnWidths().isEmpty());
}

// GoogleTest runs the TEST_P bodies above for the parameters instantiated here.
MORVAT_INSTANTIATE_BACKENDS_AND_NETWORK(GridActionsTest);

}  // namespace
