/*
 * Drives a date picker control against an in-memory table, with the user's answers scripted in
 * advance. Where an answer is needed, the test queues it, clicks the hidden picker, then checks
 * the table's state, the field values, the number of posts and the recorded dialog calls. The
 * cases cover a pick, a cancel, a row in insert mode, a row whose post fails and a picker with
 * nothing to write to. An answer has to be queued before the click, because the click runs the
 * whole exchange before it returns.
 */
#include <gtest/gtest.h>

#include "Printers.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "packages/OMorvatOPR/TMvFecha.h"
#include "rtl/DateFormat.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "vcl/ScriptedDialogs.h"

namespace {

// Day and month differ, so the text 04/03/2024 checked below shows that the day is written first.
const rtl::DateTime kDay = rtl::EncodeDate(2024, 3, 4);

// A work table of three rows, the third without its required name, and a
// hidden picker on FEC_INDI, clicked as the grid's ellipsis clicks it.
class TMvFechaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_table.setObjectName(QStringLiteral("TblVacaEmpl"));
        m_table.loadFromPacket({{{QStringLiteral("COD_EMPL"), db::FieldType::Float},
                                 {QStringLiteral("NOM_EMPL"), db::FieldType::String, 25, true},
                                 {QStringLiteral("FEC_INDI"), db::FieldType::DateTime},
                                 {QStringLiteral("FEC_PAGO"), db::FieldType::DateTime}},
                                {{rtl::Variant(1001.0), rtl::Variant(QStringLiteral("ANA")),
                                  rtl::Variant::Null(), rtl::Variant::Null()},
                                 {rtl::Variant(1002.0), rtl::Variant(QStringLiteral("LUIS")),
                                  rtl::Variant::Null(), rtl::Variant::Null()},
                                 {rtl::Variant(1003.0), rtl::Variant::Null(), rtl::Variant::Null(),
                                  rtl::Variant::Null()}}});
        // The label differs from the field name, so the caption check can tell that the dialog's
        // title comes from the label.
        m_table.fieldByName(QStringLiteral("FEC_INDI"))
            ->setDisplayLabel(QStringLiteral("Fec. Inic. Disfrute"));
        // Counting posts tells a stored row from one that was only put in edit or insert mode.
        m_table.afterPost = [this](db::DataSet&) { ++m_posts; };
        m_picker.setObjectName(QStringLiteral("MvFecIndi"));
        m_picker.setDatField(QStringLiteral("FEC_INDI"));
        m_picker.setDataSet(&m_table);
        m_picker.hide();
    }

    rtl::Variant dateAt(int row)
    {
        return m_table.fieldByName(QStringLiteral("FEC_INDI"))->valueAt(row);
    }

    // Declared first, so the day-first format is in force while the other members are built and
    // until they are gone.
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    vcl::ScriptedDialogs m_dialogs;
    vcl::ScopedDialogs m_scoped{m_dialogs};
    db::ClientDataSet m_table;
    // Declared after the table it points to, so the picker is destroyed first.
    OMorvatOPR::TMvFecha m_picker;
    int m_posts = 0;
};

TEST_F(TMvFechaTest, StoresThePickedDayInTheCurrentRowsFieldAndPostsIt)
{
    // Rows count from 0, so this is the second row, LUIS; its neighbours must stay null.
    m_table.moveTo(1);
    m_dialogs.queueDate(kDay);
    m_picker.click();

    EXPECT_EQ(m_table.state(), db::DataSetState::Browse);
    EXPECT_EQ(m_posts, 1);
    EXPECT_EQ(dateAt(1), rtl::Variant::FromDate(kDay));
    EXPECT_TRUE(dateAt(0).isNull());
    EXPECT_TRUE(dateAt(2).isNull());
    EXPECT_TRUE(m_table.fieldByName(QStringLiteral("FEC_PAGO"))->isNull());
    ASSERT_EQ(m_dialogs.calls().size(), 1);
    EXPECT_EQ(m_dialogs.calls().at(0).kind, vcl::DialogKind::DatePicker);
    EXPECT_EQ(m_dialogs.calls().at(0).caption, QStringLiteral("Fec. Inic. Disfrute"));
    // The field was null at this click, so the dialog started on today's date.
    EXPECT_EQ(m_dialogs.calls().at(0).text, rtl::DateToStr(rtl::Date()));

    // The next pick starts on the day the field holds.
    m_dialogs.queueDate(kDay + 1);
    m_picker.click();
    EXPECT_EQ(m_dialogs.calls().at(1).text, QStringLiteral("04/03/2024"));
    EXPECT_EQ(dateAt(1), rtl::Variant::FromDate(kDay + 1));
}

TEST_F(TMvFechaTest, CancellingChangesNothing)
{
    m_dialogs.queueDateCancel();
    m_picker.click();
    EXPECT_EQ(m_table.state(), db::DataSetState::Browse);
    EXPECT_EQ(m_posts, 0);
    EXPECT_TRUE(dateAt(0).isNull());
}

TEST_F(TMvFechaTest, ARowBeingInsertedOnlyGetsTheValue)
{
    m_table.insert();
    m_dialogs.queueDate(kDay);
    m_picker.click();
    // The insert was already open before the click, so the pick only fills the field: the row
    // stays in Insert state and nothing is posted.
    EXPECT_EQ(m_table.state(), db::DataSetState::Insert);
    EXPECT_EQ(m_table.fieldByName(QStringLiteral("FEC_INDI"))->asDateTime(), kDay);
    EXPECT_EQ(m_posts, 0);
}

TEST_F(TMvFechaTest, ARowThatCannotBePostedKeepsItsValues)
{
    // The last row lacks NOM_EMPL, which is declared required, so the post after the pick fails.
    // The edit is then undone: back to Browse, with the date null again.
    m_table.last();
    m_dialogs.queueDate(kDay);
    m_picker.click();
    EXPECT_EQ(m_table.state(), db::DataSetState::Browse);
    EXPECT_TRUE(dateAt(2).isNull());
    // Call 0 is the date picker, call 1 the display of the failed post.
    ASSERT_EQ(m_dialogs.calls().size(), 2);
    EXPECT_EQ(m_dialogs.calls().at(1).kind, vcl::DialogKind::Exception);
    EXPECT_EQ(m_dialogs.calls().at(1).text,
              QStringLiteral("El campo 'NOM_EMPL' debe tener un valor"));
}

TEST_F(TMvFechaTest, NoDialogWithoutAFieldOrAnOpenDataset)
{
    // No field of the table has this name. The second click uses a name that differs from FEC_INDI
    // only in case, but on a closed table. No date is queued, so both clicks must end in an
    // exception display without asking for one.
    m_picker.setDatField(QStringLiteral("FEC_INICIO"));
    m_picker.click();
    m_picker.setDatField(QStringLiteral("fec_indi"));
    m_table.close();
    m_picker.click();
    ASSERT_EQ(m_dialogs.calls().size(), 2);
    for (const vcl::DialogCall& call : m_dialogs.calls())
        EXPECT_EQ(call.kind, vcl::DialogKind::Exception) << call.text.toStdString();
}

}  // namespace
