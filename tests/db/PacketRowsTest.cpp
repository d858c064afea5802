/*
 * Exercises PacketRows, a list of equally wide rows of variants that keeps its cells in blocks.
 * The tests cover order across block limits, the rule that the first row fixes the width, and
 * giving blocks back while reading. Rows are reached by index, by iteration or through back(), and
 * all of these must see the same cells.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "db/PacketRows.h"

namespace {

using db::PacketRows;
using rtl::Variant;

// Rows well past several full blocks, of a width that does not divide a
// block, read back in order whatever block they landed in.
TEST(PacketRows, HoldsManyRowsAcrossBlocksInOrder)
{
    for (const std::size_t width : {std::size_t{1}, std::size_t{24}, std::size_t{20000}}) {
        SCOPED_TRACE(width);
        PacketRows rows;
        rows.setWidth(width);
        // Width 1 gives 53000 rows and width 24 gives 5083; five rows are enough at 20000 cells
        // each.
        const std::size_t count = width == 20000 ? 5 : 50000 / width + 3000;
        for (std::size_t r = 0; r < count; ++r) {
            const PacketRows::Row row = rows.appendRow();
            ASSERT_EQ(row.size(), width);
            EXPECT_TRUE(row[width - 1].isEmpty());
            // The last cell is written before the first. At width 1 they are the same cell, and
            // the row number must be what remains, since the loop below reads it back.
            row[width - 1] = Variant(static_cast<double>(r) + 0.5);
            row[0] = Variant(static_cast<int>(r));
        }
        ASSERT_EQ(rows.size(), count);
        std::size_t r = 0;
        for (const PacketRows::ConstRow row : std::as_const(rows)) {
            ASSERT_EQ(row[0].toInteger(), static_cast<int>(r)) << r;
            if (width > 1) {
                ASSERT_EQ(row[width - 1].toDouble(), static_cast<double>(r) + 0.5) << r;
            }
            ++r;
        }
        EXPECT_EQ(r, count);
        EXPECT_EQ(rows.back()[0].toInteger(), static_cast<int>(count - 1));
    }
}

TEST(PacketRows, TheFirstRowSetsTheWidthAndShorterRowsArePadded)
{
    PacketRows rows;
    rows.push_back({Variant(1), Variant(QStringLiteral("a")), Variant::Null()});
    EXPECT_EQ(rows.width(), 3u);
    rows.push_back({Variant(2)});
    EXPECT_EQ(rows[1][0].toInteger(), 2);
    EXPECT_TRUE(rows[1][1].isEmpty());
    EXPECT_TRUE(rows[1][2].isEmpty());
    // A row wider than the first is refused, and so is a new width while rows exist. Neither
    // attempt may add a row.
    EXPECT_THROW(rows.push_back({Variant(1), Variant(2), Variant(3), Variant(4)}),
                 std::length_error);
    EXPECT_THROW(rows.setWidth(2), std::logic_error);
    EXPECT_EQ(rows.size(), 2u);

    const PacketRows inline_{{Variant(1), Variant(2)}, {Variant(3)}};
    EXPECT_EQ(inline_.width(), 2u);
    EXPECT_TRUE(inline_[1][1].isEmpty());
    // Padding must equal a cell given explicitly as an empty Variant, so both lists compare equal
    // until one cell changes.
    PacketRows same;
    same.push_back({Variant(1), Variant(2)});
    same.push_back({Variant(3), Variant()});
    EXPECT_EQ(inline_, same);
    same[1][1] = Variant(4);
    EXPECT_FALSE(inline_ == same);
}

// A consumer that is done with the first rows gives their blocks back and
// still reads the rest.
TEST(PacketRows, ReleasingReadRowsKeepsTheOthers)
{
    PacketRows rows;
    rows.setWidth(8);
    const std::size_t count = 10000;
    for (std::size_t r = 0; r < count; ++r)
        rows.appendRow()[7] = Variant(static_cast<int>(r));
    for (std::size_t r = 0; r < count; ++r) {
        ASSERT_EQ(rows[r][7].toInteger(), static_cast<int>(r));
        // Releases the row just read and those before it. Later rows keep their index, and size()
        // still counts the released ones.
        rows.releaseBefore(r + 1);
    }
    EXPECT_EQ(rows.size(), count);
    // clear() drops the rows but keeps the width.
    rows.clear();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.width(), 8u);
}

}  // namespace
