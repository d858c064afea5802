#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

#include "rtl/Variant.h"

namespace db {

// The rows of a data packet: the same number of values in every row (the
// width), kept in blocks of rows. A large result is then a few large
// allocations instead of one per row; freed, a block goes back to the
// system whole, where rows freed one by one leave holes between the values
// that outlive them (the texts a dataset keeps) that the process can neither
// return nor fill.
//
// A row is a span over its values, valid until rows are added or released.
class PacketRows {
public:
    using Row = std::span<rtl::Variant>;
    using ConstRow = std::span<const rtl::Variant>;

    PacketRows() = default;
    // Rows given inline; the widest sets the width, shorter ones are padded
    // with Empty values.
    PacketRows(std::initializer_list<std::initializer_list<rtl::Variant>> rows);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t width() const { return m_width; }
    // Sets the width of an empty set of rows; raises std::logic_error once
    // rows are held.
    void setWidth(std::size_t width);

    Row operator[](std::size_t row) { return {cell(row), m_width}; }
    ConstRow operator[](std::size_t row) const { return {cell(row), m_width}; }
    Row front() { return (*this)[0]; }
    ConstRow front() const { return (*this)[0]; }
    Row back() { return (*this)[m_size - 1]; }
    ConstRow back() const { return (*this)[m_size - 1]; }

    // A new last row of Empty values (the width must be set or come from an
    // earlier row).
    Row appendRow();
    // Adds a copy of the values as the last row; the first row of a set
    // without a width sets it. A shorter row is padded with Empty values; a
    // longer one raises std::length_error.
    void push_back(std::span<const rtl::Variant> values);
    void push_back(std::vector<rtl::Variant>&& values);
    void push_back(std::initializer_list<rtl::Variant> values);

    // Frees the blocks that hold only rows before `row`; those rows must not
    // be read again. For a consumer that is done with the rows it has read.
    void releaseBefore(std::size_t row);
    // No rows; the width stays.
    void clear();

    friend bool operator==(const PacketRows& a, const PacketRows& b);

    template <typename Rows, typename RowType>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = RowType;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = RowType;

        Iterator() = default;
        Iterator(Rows* rows, std::size_t row) : m_rows(rows), m_row(row) {}
        RowType operator*() const { return (*m_rows)[m_row]; }
        Iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_row;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_row == b.m_row; }

    private:
        Rows* m_rows = nullptr;
        std::size_t m_row = 0;
    };
    using iterator = Iterator<PacketRows, Row>;
    using const_iterator = Iterator<const PacketRows, ConstRow>;

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    rtl::Variant* cell(std::size_t row) const
    {
        if (m_width == 0)
            return nullptr;
        const std::size_t rowsPerBlock = rowsPerFullBlock();
        return const_cast<rtl::Variant*>(m_blocks[row / rowsPerBlock].data()) +
               (row % rowsPerBlock) * m_width;
    }
    std::size_t rowsPerFullBlock() const;
    // A new row for `values` values, which may set the width.
    Row addRowFor(std::size_t values);

    std::size_t m_width = 0;
    std::size_t m_size = 0;
    // Every block but the last holds rowsPerFullBlock() rows; the last
    // grows to that many before the next is started.
    std::vector<std::vector<rtl::Variant>> m_blocks;
};

}  // namespace db
