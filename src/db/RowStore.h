#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "db/Cell.h"

namespace db {

// The memory of a dataset's rows: every row is a slot of columnCount() cells
// in slabs, so that a load makes no allocation per row and the rows lie
// together in memory whatever order they are listed in. Slabs start small
// and double up to a limit, so that the many datasets that hold a row or two
// do not pay for a large one. A slot's cells are made when the slot is first
// handed out, so a row is written while its memory is still in the cache and
// the unused end of the last slab is never touched. Slots of released rows
// are reused. Rows are identified by the address of their first cell, which
// stays valid until the row is released or the store is reset.
class RowStore {
public:
    RowStore() = default;
    explicit RowStore(int columnCount);
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    RowStore(RowStore&& other) noexcept;
    RowStore& operator=(RowStore&& other) noexcept;
    ~RowStore();

    int columnCount() const { return m_columns; }

    // A row of null cells.
    Cell* allocate();
    // Drops the row's values; its slot goes to the next allocate().
    void release(Cell* row);
    // Drops every row and its memory.
    void clear();

private:
    static constexpr std::size_t kFirstSlabRows = 4;
    static constexpr std::size_t kMaxSlabRows = 512;

    struct FreeMemory {
        void operator()(Cell* cells) const noexcept;
    };
    struct Slab {
        std::unique_ptr<Cell, FreeMemory> cells;
        std::size_t rows;
    };

    std::size_t slotSize() const { return m_columns > 0 ? static_cast<std::size_t>(m_columns) : 1; }

    int m_columns = 0;
    // Every slot of a slab holds cells, but those of the last one from
    // m_usedInLastSlab on.
    std::vector<Slab> m_slabs;
    std::size_t m_usedInLastSlab = 0;
    std::vector<Cell*> m_free;
};

}  // namespace db
