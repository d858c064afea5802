/*
 * Checks that a db::Cell gives back the variant it was built from, with its type, and that
 * db::RowStore hands out rows of such cells. The cell tests send values in and read them back as
 * variants or through the direct reads number, text and boolean. The store tests keep the row
 * pointers that allocate returns and read through them later, so they rest on rows staying at
 * their address while more are allocated and while the store is moved. A released row may be
 * handed out again, and clear ends the use of earlier pointers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "db/Cell.h"
#include "db/RowStore.h"
#include "rtl/DateTime.h"

namespace {

using rtl::Variant;
using rtl::VarType;

// Many of the values sit at the end of their range, where a detour through a narrower type would
// show: the largest long long, 9223372036854775807, has no exact double. The byte array is given
// its length because its first byte is zero and would end a C string.
std::vector<Variant> everyKind()
{
    // The bounds are 1 and 2, both included, and the elements differ in kind, so a cell has to
    // keep a type for each element.
    Variant array = Variant::Array(1, 2);
    array.setAt(1, Variant(QStringLiteral("a")));
    array.setAt(2, Variant(3));
    return {
        Variant::Null(),
        Variant(static_cast<signed char>(-5)),
        Variant(static_cast<unsigned char>(250)),
        Variant(short(-32768)),
        Variant(static_cast<unsigned short>(65535)),
        Variant(std::numeric_limits<int>::min()),
        Variant(std::numeric_limits<unsigned int>::max()),
        Variant(std::numeric_limits<long long>::max()),
        Variant(std::numeric_limits<unsigned long long>::max()),
        Variant(0.1f),
        Variant(-1.0 / 3.0),
        Variant::FromCurrency(922337203685.4775),
        Variant::FromDate(rtl::EncodeDate(2019, 7, 1) + 0.5),
        Variant(true),
        Variant(QStringLiteral("Año")),
        Variant(QByteArray("\0\1\2", 3)),
        array,
    };
}

TEST(CellTest, EveryKindConvertsBackExactly)
{
    for (const Variant& value : everyKind()) {
        SCOPED_TRACE(varTypeName(value.type()).toStdString());
        const db::Cell cell(value);
        // The type is compared apart from the value, so a number kept under another numeric kind
        // is caught whatever == makes of the two.
        EXPECT_EQ(cell.type(), value.type());
        const Variant back = cell.toVariant();
        EXPECT_EQ(back.type(), value.type());
        EXPECT_TRUE(back == value);

        // The copy is moved from and then assigned again, so a cell must stay assignable after a
        // move. Clearing moved afterwards must leave copy whole, which fails if the two free the
        // same text or array.
        db::Cell copy = cell;
        db::Cell moved = std::move(copy);
        EXPECT_TRUE(moved.toVariant() == value);
        copy = moved;
        moved = db::Cell();
        EXPECT_TRUE(copy.toVariant() == value);
        EXPECT_TRUE(moved.isNull());
    }
    // A variant built without a value is not among the kinds above; in a cell it reads as null.
    EXPECT_TRUE(db::Cell(Variant()).isNull());
}

TEST(CellTest, FilterReadsGiveNumbersTextsAndBooleans)
{
    EXPECT_EQ(db::Cell(Variant(short(7))).number(), 7.0);
    EXPECT_EQ(db::Cell(Variant::FromCurrency(2.5)).number(), 2.5);
    // Built straight from a type and a double, without a variant; the fraction must survive along
    // with the whole days.
    EXPECT_EQ(db::Cell(VarType::Date, 43647.25).number(), 43647.25);
    EXPECT_EQ(db::Cell(QStringLiteral("S")).text(), QStringLiteral("S"));
    EXPECT_TRUE(db::Cell(Variant(true)).boolean());
    EXPECT_FALSE(db::Cell(Variant(0)).boolean());
}

// A one-letter text is a column's flag on every row: the cells share one
// copy of it, not the copies they were given, and still read as given.
TEST(CellTest, OneLetterTextsShareOneCopy)
{
    struct Case {
        const char* name;
        QString letter;
        bool pooled;
    };
    // The limit is one character up to U+00FF: ñ is U+00F1 and is shared, € is U+20AC and is not,
    // and SN is too long.
    const Case cases[] = {
        {"ASCII letter", QStringLiteral("S"), true},
        {"Latin-1 letter", QStringLiteral("ñ"), true},
        {"outside Latin-1", QStringLiteral("€"), false},
        {"two letters", QStringLiteral("SN"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Texts of their own, as a driver or a parser makes them.
        const QString first(c.letter.constData(), c.letter.size());
        QString second(c.letter.constData(), c.letter.size());
        const db::Cell fromText(first);
        const db::Cell fromVariant{Variant(second)};
        EXPECT_EQ(fromText.text(), c.letter);
        EXPECT_EQ(fromVariant.text(), c.letter);
        // The addresses of the characters are compared, not the texts, since equal texts in
        // separate buffers would hide a missing share. The next check is the reverse: a text
        // outside the pool keeps the buffer it came with.
        EXPECT_EQ(fromText.text().constData() == fromVariant.text().constData(), c.pooled);
        EXPECT_EQ(fromText.text().constData() == first.constData(), !c.pooled);
        // Writing to the source afterwards must not reach the cell, even if both used one buffer
        // until now.
        second[0] = u'x';
        EXPECT_EQ(fromVariant.text(), c.letter);
    }
}

}  // namespace

namespace {

TEST(RowStoreTest, RowsAreNullAndReleasedSlotsComeBackEmpty)
{
    db::RowStore store(3);
    std::vector<db::Cell*> rows;
    for (int i = 0; i < 1200; ++i) {  // several slabs
        db::Cell* row = store.allocate();
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(row[c].isNull());
            row[c] = db::Cell(QStringLiteral("r%1c%2").arg(i).arg(c));
        }
        rows.push_back(row);
    }
    // Read after the later slabs were added, so growth must not move the rows handed out before.
    EXPECT_EQ(rows[700][2].text(), QStringLiteral("r700c2"));
    // The freed slot is the next one given out, at the same address. Its old texts must be gone,
    // and the neighbour, row 6, must be untouched.
    store.release(rows[5]);
    db::Cell* reused = store.allocate();
    EXPECT_EQ(reused, rows[5]);
    EXPECT_TRUE(reused[0].isNull() && reused[1].isNull() && reused[2].isNull());
    EXPECT_EQ(rows[6][0].text(), QStringLiteral("r6c0"));
    // From here on the pointers in rows are dead; just the newly allocated row may be read.
    store.clear();
    EXPECT_TRUE(store.allocate()[0].isNull());
}

}  // namespace

namespace {

// A store hands its slabs over whole, part-used last slab included: the rows
// keep their addresses and values, and every text is freed once (the
// sanitizer pass sees a leak or a second free).
TEST(RowStoreTest, AMovedStoreKeepsItsRowsAndFreesEachTextOnce)
{
    db::RowStore store(2);
    std::vector<db::Cell*> rows;
    for (int i = 0; i < 37; ++i) {
        db::Cell* row = store.allocate();
        row[1] = db::Cell(QStringLiteral("fila %1").arg(i));
        rows.push_back(row);
    }
    db::RowStore target(2);
    // The target has a row of its own, so the assignment must free that text before it takes over
    // the other slabs.
    target.allocate()[0] = db::Cell(QStringLiteral("reemplazada"));
    target = std::move(store);
    db::RowStore moved(std::move(target));
    EXPECT_EQ(moved.columnCount(), 2);
    EXPECT_EQ(rows[36][1].text(), QStringLiteral("fila 36"));
    EXPECT_TRUE(rows[36][0].isNull());
    db::Cell* next = moved.allocate();
    EXPECT_TRUE(next[0].isNull() && next[1].isNull());
    // The moved store must go on after the 37 rows in use. If it lost its place in the last slab,
    // it would hand out a row that still holds a text.
    EXPECT_EQ(std::find(rows.begin(), rows.end(), next), rows.end());
}

}  // namespace
