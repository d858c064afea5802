/*
 * Checks a row of navigation buttons against an in-memory table of three records, in both
 * directions: how the table's position and state switch buttons on and off, and what a click does
 * to the table. The button states are read as a nine-character string, so one comparison covers
 * the whole row. Clicks go through the buttons themselves, except where the buttons are disabled
 * and the handler is called directly. Confirmations and errors end up in scripted dialogs, where
 * the tests read them back.
 */
#include <gtest/gtest.h>

#include <QToolButton>

#include <functional>

#include "Printers.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "packages/OMorvatOPR/TMvNavegador.h"
#include "rtl/Exception.h"
#include "vcl/ScriptedDialogs.h"

namespace {

using OMorvatOPR::NavigateButton;

// The order must match the letters in enabled(), which pairs the two lists by index; the list from
// visibleButtons() is compared with this order too.
constexpr NavigateButton kAll[] = {
    NavigateButton::First, NavigateButton::Prior,  NavigateButton::Next,
    NavigateButton::Last,  NavigateButton::Insert, NavigateButton::Delete,
    NavigateButton::Edit,  NavigateButton::Post,   NavigateButton::Cancel};

// A navigator on a table of codes 1, 2, 3.
class TMvNavegadorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_table.setObjectName(QStringLiteral("TblVacaEmpl"));
        m_table.setFieldDefs({{QStringLiteral("COD"), db::FieldType::Integer}});
        m_table.createDataSet();
        for (int code : {1, 2, 3}) {
            m_table.append();
            m_table.fieldByName(QStringLiteral("COD"))->setAsInteger(code);
            m_table.post();
        }
        // The appends leave the cursor on code 3; the tests start from code 1.
        m_table.first();
        m_navigator.setDataSet(&m_table);
    }

    // The enabled buttons as one letter each (F P N L I D E S C), "-" when disabled.
    QString enabled() const
    {
        // Position i stands for kAll[i], with S for Post and C for Cancel. On the first row First,
        // Prior, Post and Cancel are off, which gives "--NLIDE--".
        const QString letters = QStringLiteral("FPNLIDESC");
        QString result;
        for (int i = 0; i < OMorvatOPR::kNavigateButtonCount; ++i)
            result += m_navigator.button(kAll[i])->isEnabled() ? letters[i] : u'-';
        return result;
    }

    int code() const { return m_table.fieldByName(QStringLiteral("COD"))->asInteger(); }

    vcl::ScriptedDialogs m_dialogs;
    vcl::ScopedDialogs m_scoped{m_dialogs};
    db::ClientDataSet m_table;
    // Declared after the table, so it is destroyed before the dataset it points to.
    OMorvatOPR::TMvNavegador m_navigator;
};

TEST_F(TMvNavegadorTest, ButtonsFollowTheDataset)
{
    struct Step {
        const char* name;
        std::function<void()> action;
        const char* enabled;
    };
    // The steps build on each other: an action starts from the state the one before it left, so
    // their order matters. "inserting", for example, first cancels the edit begun by "editing".
    const Step steps[] = {
        {"first row", [] {}, "--NLIDE--"},
        {"middle row", [&] { m_table.next(); }, "FPNLIDE--"},
        {"last row", [&] { m_table.last(); }, "FP--IDE--"},
        {"editing",
         [&] {
             m_table.moveTo(1);
             m_table.edit();
         },
         "FPNLI--SC"},
        {"inserting",
         [&] {
             m_table.cancel();
             m_table.insert();
         },
         "FPNLI--SC"},
        {"navigator disabled",
         [&] {
             // Ends the insert, so that the next step, which only enables the navigator again,
             // finds a browsing table on the middle row.
             m_table.cancel();
             m_navigator.setEnabled(false);
         },
         "---------"},
        {"navigator enabled", [&] { m_navigator.setEnabled(true); }, "FPNLIDE--"},
        {"emptied", [&] { m_table.emptyDataSet(); }, "----I-E--"},
        {"closed", [&] { m_table.close(); }, "---------"},
        {"no dataset",
         [&] {
             // The table is opened again first, so the disabled buttons come from the missing
             // dataset and not from a closed one.
             m_table.open();
             m_navigator.setDataSet(nullptr);
         },
         "---------"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.action();
        EXPECT_EQ(enabled(), QString::fromLatin1(step.enabled));
    }
}

TEST_F(TMvNavegadorTest, ButtonsActOnTheDataset)
{
    m_navigator.button(NavigateButton::Next)->click();
    EXPECT_EQ(code(), 2);
    m_navigator.button(NavigateButton::Last)->click();
    EXPECT_EQ(code(), 3);
    // Nothing but the click touched the table, so the click alone moved the cursor and refreshed
    // the buttons.
    EXPECT_EQ(enabled(), QStringLiteral("FP--IDE--"));
    m_navigator.button(NavigateButton::Prior)->click();
    EXPECT_EQ(code(), 2);
    m_navigator.button(NavigateButton::First)->click();
    EXPECT_EQ(code(), 1);

    m_navigator.button(NavigateButton::Insert)->click();
    EXPECT_EQ(m_table.state(), db::DataSetState::Insert);
    m_table.fieldByName(QStringLiteral("COD"))->setAsInteger(9);
    // Posting keeps the new row current, hence four records and code 9.
    m_navigator.button(NavigateButton::Post)->click();
    EXPECT_EQ(m_table.recordCount(), 4);
    EXPECT_EQ(code(), 9);

    m_navigator.button(NavigateButton::Edit)->click();
    m_table.fieldByName(QStringLiteral("COD"))->setAsInteger(8);
    // The 8 is thrown away with the edit, so the field reads 9 again.
    m_navigator.button(NavigateButton::Cancel)->click();
    EXPECT_EQ(m_table.state(), db::DataSetState::Browse);
    EXPECT_EQ(code(), 9);
    EXPECT_TRUE(m_dialogs.calls().isEmpty());
}

TEST_F(TMvNavegadorTest, DeleteAsksFirstUnlessToldNotTo)
{
    // The cursor is on code 1. No keeps the three rows; Yes removes code 1 and leaves the cursor
    // on the row after it, code 2.
    m_dialogs.queueButton(vcl::DialogButton::No);
    m_navigator.button(NavigateButton::Delete)->click();
    EXPECT_EQ(m_table.recordCount(), 3);
    ASSERT_EQ(m_dialogs.calls().size(), 1);
    EXPECT_EQ(m_dialogs.calls().at(0).kind, vcl::DialogKind::Confirmation);
    EXPECT_EQ(m_dialogs.calls().at(0).text, QStringLiteral("¿Borrar el registro?"));

    m_dialogs.queueButton(vcl::DialogButton::Yes);
    m_navigator.button(NavigateButton::Delete)->click();
    EXPECT_EQ(m_table.recordCount(), 2);
    EXPECT_EQ(code(), 2);

    // With confirmation off no answer is queued, and the call count stays at the 2 earlier
    // questions.
    m_navigator.setConfirmDelete(false);
    m_navigator.button(NavigateButton::Delete)->click();
    EXPECT_EQ(m_table.recordCount(), 1);
    EXPECT_EQ(m_dialogs.calls().size(), 2);
}

TEST_F(TMvNavegadorTest, AFailureOfTheDatasetGoesToTheErrorDisplay)
{
    m_table.fieldByName(QStringLiteral("COD"))->setRequired(true);
    m_navigator.button(NavigateButton::Insert)->click();
    m_navigator.button(NavigateButton::Post)->click();
    // A failed post leaves the row in Insert state, so the entry can still be completed or
    // cancelled.
    EXPECT_EQ(m_table.state(), db::DataSetState::Insert);
    ASSERT_EQ(m_dialogs.calls().size(), 1);
    EXPECT_EQ(m_dialogs.calls().at(0).kind, vcl::DialogKind::Exception);
    EXPECT_EQ(m_dialogs.calls().at(0).text, QStringLiteral("El campo 'COD' debe tener un valor"));

    m_table.cancel();
    m_table.close();
    // Called directly, because the buttons are disabled for a closed or absent dataset and click()
    // does nothing on a disabled button. On this path the exception reaches the caller instead of
    // the error display.
    EXPECT_THROW(m_navigator.btnClick(NavigateButton::Next), rtl::EDatabaseError);
    m_navigator.setDataSet(nullptr);
    EXPECT_THROW(m_navigator.btnClick(NavigateButton::First), rtl::EDatabaseError);
}

TEST_F(TMvNavegadorTest, FlatAndVisibleButtons)
{
    EXPECT_EQ(m_navigator.visibleButtons(),
              QList<NavigateButton>(std::begin(kAll), std::end(kAll)));
    m_navigator.setFlat(true);
    for (NavigateButton which : kAll)
        EXPECT_TRUE(m_navigator.button(which)->autoRaise());
    m_navigator.setVisibleButtons({NavigateButton::First, NavigateButton::Last});
    EXPECT_EQ(m_navigator.visibleButtons(),
              QList<NavigateButton>({NavigateButton::First, NavigateButton::Last}));
    // Post was just left out of the visible set, yet button() still returns it with its name and
    // tooltip.
    EXPECT_EQ(m_navigator.button(NavigateButton::Post)->objectName(), QStringLiteral("post"));
    EXPECT_EQ(m_navigator.button(NavigateButton::Post)->toolTip(), QStringLiteral("Grabar"));
}

}  // namespace
