/*
 * Stores rows as consecutive runs of values inside blocks and finds a row by dividing its index by
 * the rows a full block holds. The push_back overloads pass through addRowFor(), which settles the
 * width, and appendRow(), which makes room; the values are then written over the new Empty cells.
 * Since lookup is pure arithmetic, width and block positions must not change while rows are held.
 */
#include "db/PacketRows.h"

#include <algorithm>
#include <stdexcept>

namespace db {
namespace {

// Values per full block (768 KiB of variants): large enough that the
// allocator serves it apart from small objects and gives it back whole.
constexpr std::size_t kBlockValues = 16384;
// Rows the first block of a packet holds, so a one-row result stays small.
constexpr std::size_t kFirstBlockRows = 4;

}  // namespace

PacketRows::PacketRows(std::initializer_list<std::initializer_list<rtl::Variant>> rows)
{
    // The widest row must be known first, because addRowFor() refuses a row wider than the width.
    for (const auto& row : rows)
        m_width = std::max(m_width, row.size());
    for (const auto& row : rows)
        push_back(row);
}

void PacketRows::setWidth(std::size_t width)
{
    // Setting the same width again is accepted even with rows held.
    if (m_size > 0 && width != m_width)
        throw std::logic_error("PacketRows::setWidth on rows already held");
    m_width = width;
}

std::size_t PacketRows::rowsPerFullBlock() const
{
    // At width 10 this gives 1638 rows; a row wider than 16384 values gets a block to itself.
    return m_width == 0 ? kBlockValues : std::max<std::size_t>(1, kBlockValues / m_width);
}

PacketRows::Row PacketRows::appendRow()
{
    if (m_width > 0) {
        const std::size_t full = rowsPerFullBlock();
        if (m_size % full == 0)
            m_blocks.emplace_back().reserve(std::min(kFirstBlockRows, full) * m_width);
        std::vector<rtl::Variant>& last = m_blocks.back();
        // Capacity doubles in whole rows up to a full block: at width 10, 4 rows, 8, 16 and so on
        // to 1024, then 1638. Growing moves the block's values, which ends earlier spans into it.
        if (last.size() == last.capacity())
            last.reserve(std::min(2 * (last.size() / m_width), full) * m_width);
        last.resize(last.size() + m_width);
    }
    ++m_size;
    return back();
}

PacketRows::Row PacketRows::addRowFor(std::size_t values)
{
    if (m_size == 0 && m_width == 0)
        m_width = values;
    // Checked before anything is added, so a refused row leaves the set as it was.
    if (values > m_width)
        throw std::length_error("PacketRows::push_back: a row wider than the packet");
    return appendRow();
}

void PacketRows::push_back(std::span<const rtl::Variant> values)
{
    const Row row = addRowFor(values.size());
    std::copy(values.begin(), values.end(), row.begin());
}

void PacketRows::push_back(std::vector<rtl::Variant>&& values)
{
    const Row row = addRowFor(values.size());
    std::move(values.begin(), values.end(), row.begin());
}

void PacketRows::push_back(std::initializer_list<rtl::Variant> values)
{
    push_back(std::span<const rtl::Variant>(values.begin(), values.size()));
}

void PacketRows::releaseBefore(std::size_t row)
{
    const std::size_t blocks = std::min(row, m_size) / rowsPerFullBlock();
    // Swapping with an empty vector frees the memory but keeps the block's slot, so later rows are
    // still found at their index.
    for (std::size_t b = 0; b < blocks && b < m_blocks.size(); ++b)
        std::vector<rtl::Variant>().swap(m_blocks[b]);
}

void PacketRows::clear()
{
    m_blocks.clear();
    m_size = 0;
}

bool operator==(const PacketRows& a, const PacketRows& b)
{
    if (a.size() != b.size() || a.width() != b.width())
        return false;
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (!std::equal(a[r].begin(), a[r].end(), b[r].begin()))
            return false;
    }
    return true;
}

}  // namespace db
