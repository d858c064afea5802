/*
 * Pins down how an in-memory dataset moves, edits and reports events, using a small table with an
 * integer ID and a required name. Many tests drive it through a short script of steps and then
 * compare the order of the IDs and the current row. The cursor matters throughout: inserts go in
 * relative to it, moving it settles a pending row, and reading a column walks it to the end. Tests
 * therefore take the current row before they list the table. Closing the table destroys its
 * fields, which limits how long a field pointer may be kept.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <memory>

#include "DbTestSupport.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "rtl/Exception.h"

namespace {

using db::DataSetState;
using db::FieldType;
using dbtest::column;
using dbtest::createTable;
using dbtest::expectThrowContaining;

// Gives each test a fresh open table without rows. NOM is required, so a row posted without it is
// refused.
class DataSetTest : public dbtest::DbTest {
protected:
    DataSetTest()
        : m_table(createTable(nullptr, QStringLiteral("TblVacaEmpl"),
                              {{QStringLiteral("ID"), FieldType::Integer},
                               {QStringLiteral("NOM"), FieldType::String, 10, true}}))
    {
        // Kept for convenience, but valid only while the table stays open: the field goes away at
        // close. Emptying the table leaves it usable.
        m_id = m_table->fieldByName(QStringLiteral("ID"));
    }

    // Inserts before the current row or appends at the end, then posts. The ID is also written to
    // NOM as text, because the post would fail on an empty required field.
    void addRow(int id, bool atCursor)
    {
        atCursor ? m_table->insert() : m_table->append();
        m_id->setAsInteger(id);
        m_table->fieldByName(QStringLiteral("NOM"))->setAsString(QString::number(id));
        m_table->post();
    }

    // A script of steps: "I5" insert and post 5, "A5" append and post 5,
    // "C" insert and cancel, "F" first, "L" last, "N" next, "P" prior,
    // "D" delete.
    void run(const QString& script)
    {
        for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
            // Steps of a single letter give 0 here, which they do not use.
            const int value = step.mid(1).toInt();
            switch (step[0].unicode()) {
                case u'I':
                    addRow(value, true);
                    break;
                case u'A':
                    addRow(value, false);
                    break;
                case u'C':
                    m_table->insert();
                    // A value is written before the cancel, so that 99 would appear in the listing
                    // if the row were kept.
                    m_id->setAsInteger(99);
                    m_table->cancel();
                    break;
                case u'F':
                    m_table->first();
                    break;
                case u'L':
                    m_table->last();
                    break;
                case u'N':
                    m_table->next();
                    break;
                case u'P':
                    m_table->prior();
                    break;
                case u'D':
                    m_table->deleteRecord();
                    break;
                default:
                    // FAIL returns from this function only; the calling test is marked as failed
                    // but carries on.
                    FAIL() << step.toStdString();
            }
        }
    }

    std::unique_ptr<db::ClientDataSet> m_table;
    db::Field* m_id = nullptr;
};

struct OrderCase {
    const char* script;
    const char* order;  // the IDs from the first row, "" when empty
    int current;        // ID of the current row after the script, 0 for none
};

// Covers inserting, cancelling and deleting at different cursor places. In "I1 I2 A3 I4", I2 goes
// before 1, A3 goes last and becomes current, and I4 goes before 3, which gives 2 1 4 3. A next()
// on the last row does not leave it, so "L N I9" inserts in the same place as "L I9". After a
// delete the following row becomes current, or the previous one when the last row was deleted.
TEST_F(DataSetTest, InsertPutsTheNewRowBeforeTheCurrentOne)
{
    const OrderCase cases[] = {
        {"I1 I2 I3", "3 2 1", 3},
        {"A1 A2 A3", "1 2 3", 3},
        {"A1 A2 A3 L I9", "1 2 9 3", 9},
        {"A1 A2 A3 F I9", "9 1 2 3", 9},
        {"A1 A2 A3 L N I9", "1 2 9 3", 9},
        {"A1 A2 A3 F N C", "1 2 3", 2},
        {"C", "", 0},
        {"I1 I2 A3 I4", "2 1 4 3", 4},
        {"A1 A2 A3 F N D", "1 3", 3},
        {"A1 A2 A3 L D", "1 2", 2},
        {"A1 D I2", "2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The table stays open between cases, so m_id remains valid.
        m_table->emptyDataSet();
        run(QString::fromLatin1(c.script));
        // Must be read before the listing below, which leaves the cursor at the end. With no rows
        // there is no current ID, so 0 stands for it.
        const int current = m_table->isEmpty() ? 0 : m_id->asInteger();
        EXPECT_EQ(column(*m_table, QStringLiteral("ID")).join(u' '), QString::fromLatin1(c.order));
        EXPECT_EQ(current, c.current);
    }
}

// The candidate loading inserts contract after contract at the cursor and
// leaves the table on its first row: the last row made.
TEST_F(DataSetTest, ALoadOfInsertsListsRowsInReverseAndStaysOnTheFirst)
{
    for (int i = 1; i <= 5; ++i)
        addRow(i, true);
    EXPECT_EQ(m_table->currentPosition(), 0);
    EXPECT_EQ(m_id->asInteger(), 5);
    EXPECT_EQ(m_table->recordCount(), 5);
}

// The flags tell that a move ran into the end, not that the cursor stands on the outer row. An
// empty table is at both ends at once.
TEST_F(DataSetTest, CursorFlagsFollowThePlatform)
{
    EXPECT_TRUE(m_table->bof());
    EXPECT_TRUE(m_table->eof());
    EXPECT_TRUE(m_table->isEmpty());
    m_table->next();
    EXPECT_TRUE(m_table->eof());
    EXPECT_TRUE(m_table->bof());
    run(QStringLiteral("A1 A2"));
    m_table->first();
    EXPECT_TRUE(m_table->bof());
    EXPECT_FALSE(m_table->eof());
    // Now on the last of two rows, yet eof() is still false. It takes the next call, which finds
    // no further row, to set it, and the cursor stays on ID 2.
    m_table->next();
    EXPECT_FALSE(m_table->bof());
    EXPECT_FALSE(m_table->eof());
    m_table->next();
    EXPECT_TRUE(m_table->eof());
    EXPECT_EQ(m_id->asInteger(), 2);
    // The first call reaches row 1 and the second finds nothing before it, which sets bof().
    m_table->prior();
    m_table->prior();
    EXPECT_TRUE(m_table->bof());
    EXPECT_EQ(m_id->asInteger(), 1);
    // Unlike arriving there with next(), last() sets eof() at once.
    m_table->last();
    EXPECT_TRUE(m_table->eof());
    // Positions count from zero, so 2 is just past the two rows. The refused move leaves the
    // cursor where it was.
    EXPECT_THROW(m_table->moveTo(2), rtl::EListError);
    EXPECT_EQ(m_id->asInteger(), 2);
}

// Each call must raise an error that names the table, so the message is of use when a program has
// several.
TEST_F(DataSetTest, ClosedDataSetRefusesCursorAndEditing)
{
    m_table->close();
    EXPECT_FALSE(m_table->active());
    for (const auto& action : std::initializer_list<std::function<void()>>{
             [&] { m_table->first(); }, [&] { m_table->next(); }, [&] { m_table->insert(); },
             [&] { m_table->edit(); }, [&] { m_table->deleteRecord(); },
             [&] { m_table->emptyDataSet(); }}) {
        expectThrowContaining<rtl::EDatabaseError>(action, {QStringLiteral("TblVacaEmpl")});
    }
    // Fields made at open are gone with the rows; m_id no longer exists.
    EXPECT_EQ(m_table->findField(QStringLiteral("ID")), nullptr);
    // Counting is allowed on a closed table and gives 0 instead of an error.
    EXPECT_EQ(m_table->recordCount(), 0);
}

TEST_F(DataSetTest, RequiredFieldIsCheckedOnPostAndNothingIsStored)
{
    m_table->insert();
    m_id->setAsInteger(1);
    expectThrowContaining<rtl::EDatabaseError>(
        [&] { m_table->post(); }, {QStringLiteral("El campo 'NOM' debe tener un valor")});
    // The refused post keeps the row pending, so the missing value can be filled in and the same
    // row posted again. Until then it is not counted.
    EXPECT_EQ(m_table->state(), DataSetState::Insert);
    EXPECT_EQ(m_table->recordCount(), 0);
    m_table->fieldByName(QStringLiteral("NOM"))->setAsString(QStringLiteral("Ana"));
    m_table->post();
    EXPECT_EQ(m_table->recordCount(), 1);
}

TEST_F(DataSetTest, EditCancelAndMovingSettleThePendingRow)
{
    run(QStringLiteral("A1 A2"));
    m_table->first();
    m_table->edit();
    m_id->setAsInteger(10);
    // Cancel puts back the value from before the edit, so the ID is 1 again.
    m_table->cancel();
    EXPECT_EQ(m_id->asInteger(), 1);

    m_table->edit();
    m_id->setAsInteger(10);
    m_table->next();  // moving posts a changed row
    EXPECT_EQ(column(*m_table, QStringLiteral("ID")).join(u' '), QStringLiteral("10 2"));

    m_table->first();
    m_table->insert();
    m_table->next();  // an untouched new row is dropped
    EXPECT_EQ(m_table->recordCount(), 2);
    EXPECT_EQ(m_table->state(), DataSetState::Browse);

    m_table->emptyDataSet();
    m_table->edit();  // on an empty dataset, edit inserts
    EXPECT_EQ(m_table->state(), DataSetState::Insert);
    m_table->cancel();
    // Deleting has no row to act on here and raises an error, while edit on the same empty table
    // starts a new row.
    expectThrowContaining<rtl::EDatabaseError>([&] { m_table->deleteRecord(); },
                                               {QStringLiteral("vacío")});
}

// A new row is written in place, so a cancelled one must leave nothing in
// the slot the next insert reuses.
TEST_F(DataSetTest, ACancelledInsertLeavesNoValuesToTheNextOne)
{
    run(QStringLiteral("A1"));
    m_table->insert();
    m_id->setAsInteger(7);
    // The pending value can be read back before it is posted.
    EXPECT_EQ(m_id->asInteger(), 7);
    m_table->cancel();
    EXPECT_EQ(column(*m_table, QStringLiteral("ID")).join(u' '), QStringLiteral("1"));

    m_table->insert();
    EXPECT_TRUE(m_id->isNull());
    m_table->fieldByName(QStringLiteral("NOM"))->setAsString(QStringLiteral("Ana"));
    // ID is not required, so the row is accepted with a null there.
    m_table->post();
    EXPECT_TRUE(m_id->isNull());
    EXPECT_EQ(m_table->recordCount(), 2);
}

// A row picked where a grid shows it, while an untouched new row above it
// is dropped on the way: the cursor lands on the row that was picked.
TEST_F(DataSetTest, MovingToAShownRowFollowsItWhenSettlingDropsARowAbove)
{
    run(QStringLiteral("A1 A2 A3"));
    m_table->first();
    m_table->insert();  // shown at 0, the rows move down to 1..3
    // Position 2 is counted with the new row still shown: new, A1, A2, A3. Dropping the new row
    // moves A2 to position 1, and the cursor has to follow it there instead of staying at 2, where
    // A3 now is.
    m_table->moveToShown(2);
    EXPECT_EQ(m_table->recordCount(), 3);
    EXPECT_EQ(m_id->asInteger(), 2);

    m_table->last();
    m_table->insert();        // shown at 2, before A3
    m_table->moveToShown(1);  // above the dropped row: stays put
    EXPECT_EQ(m_id->asInteger(), 2);
}

TEST_F(DataSetTest, FieldsAreFoundWithoutCaseAndAMissingOneIsNamed)
{
    // findField gives null for an unknown name, while fieldByName raises an error naming both the
    // field and the table. The two fields have indexes 0 and 1, so field(2) is out of range.
    EXPECT_EQ(m_table->findField(QStringLiteral("nom")), m_table->field(1));
    EXPECT_EQ(m_table->findField(QStringLiteral("XYZ")), nullptr);
    expectThrowContaining<rtl::EDatabaseError>(
        [&] { m_table->fieldByName(QStringLiteral("FEC_PAGO")); },
        {QStringLiteral("Campo 'FEC_PAGO' no encontrado en TblVacaEmpl")});
    EXPECT_THROW(m_table->field(2), rtl::EListError);
    EXPECT_EQ(m_table->fieldNames(), QStringList({QStringLiteral("ID"), QStringLiteral("NOM")}));
}

// The handlers are set after the fixture has opened the table, so the log starts with the first
// post. The count each handler sees already includes the row just posted.
TEST_F(DataSetTest, EventsFireAfterOpenCloseAndEachPost)
{
    QStringList log;
    m_table->afterOpen = [&](db::DataSet& ds) {
        log.append(QStringLiteral("open %1").arg(ds.objectName()));
    };
    m_table->afterClose = [&](db::DataSet&) { log.append(QStringLiteral("close")); };
    m_table->afterPost = [&](db::DataSet& ds) {
        log.append(QStringLiteral("Número de registros : %1").arg(ds.recordCount()));
    };
    run(QStringLiteral("I1 I2"));
    m_table->edit();
    m_table->post();  // nothing changed: still a post
    m_table->close();
    m_table->open();
    EXPECT_EQ(log, QStringList({QStringLiteral("Número de registros : 1"),
                                QStringLiteral("Número de registros : 2"),
                                QStringLiteral("Número de registros : 2"), QStringLiteral("close"),
                                QStringLiteral("open TblVacaEmpl")}));
}

// Closes a dataset from its destructor, as a form does with the data it shows.
class Closer : public QObject {
public:
    // Takes the address of the caller's pointer, because the dataset does not exist yet when this
    // object is made. The pointer has to outlive this object.
    Closer(QObject* owner, QPointer<db::DataSet>* target) : QObject(owner), m_target(target) {}
    ~Closer() override
    {
        // The QPointer is null if the dataset has already been destroyed, in which case there is
        // nothing to close.
        if (*m_target)
            (*m_target)->close();
    }

private:
    QPointer<db::DataSet>* m_target;
};

TEST_F(DataSetTest, NoEventFiresWhileTheOwnerIsBeingDestroyed)
{
    int fired = 0;
    QPointer<db::DataSet> target;
    auto* owner = new QObject;
    // Made before the table so that it is destroyed first: QObject deletes its children in the
    // order they were added. The table is then still alive and really gets the close() call.
    new Closer(owner, &target);
    target = createTable(owner, QStringLiteral("TblVacaEmpl"),
                         {{QStringLiteral("ID"), FieldType::Integer}});
    target->afterClose = [&](db::DataSet&) { ++fired; };
    delete owner;
    // close() did run during the destruction, but the handler was not called.
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(target.isNull());

    // The same holds without an owner: deleting an open table does not report a close.
    auto* alone =
        createTable(nullptr, QStringLiteral("T"), {{QStringLiteral("ID"), FieldType::Integer}});
    alone->afterClose = [&](db::DataSet&) { ++fired; };
    delete alone;
    EXPECT_EQ(fired, 0);
}

TEST_F(DataSetTest, DataPacketHoldsPostedRowsOnly)
{
    run(QStringLiteral("A1 A2"));
    // The new row goes in before ID 2, between the two posted rows. Finding "2" in the packet's
    // second row shows that the pending one was skipped and not merely cut off the end.
    m_table->insert();
    m_id->setAsInteger(3);
    const db::DataPacket packet = m_table->dataPacket();
    ASSERT_EQ(packet.rows.size(), 2u);
    EXPECT_EQ(packet.fields, m_table->fieldDefs());
    EXPECT_EQ(packet.rows[0][0], rtl::Variant(1));
    EXPECT_EQ(packet.rows[1][1], rtl::Variant(QStringLiteral("2")));
}

}  // namespace
