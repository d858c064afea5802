/*
 * Hands out rows from raw slabs, building a slot's cells on first use and keeping them built until
 * the store is cleared. Released slots wait on a free list that allocate() tries first. Destroying
 * cells and freeing memory are separate steps, and clear() keeps them in order.
 */
#include "db/RowStore.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace db {

// Frees memory only; the cells must already have been destroyed.
void RowStore::FreeMemory::operator()(Cell* cells) const noexcept
{
    ::operator delete(cells);
}

RowStore::RowStore(int columnCount) : m_columns(columnCount) {}

RowStore::RowStore(RowStore&& other) noexcept
    : m_columns(other.m_columns),
      m_slabs(std::move(other.m_slabs)),
      m_usedInLastSlab(std::exchange(other.m_usedInLastSlab, 0)),
      m_free(std::move(other.m_free))
{
    other.m_slabs.clear();
    other.m_free.clear();
}

RowStore& RowStore::operator=(RowStore&& other) noexcept
{
    if (this != &other) {
        // Must run before m_columns changes, since the old slot size decides how many cells are
        // destroyed.
        clear();
        m_columns = other.m_columns;
        m_slabs = std::move(other.m_slabs);
        m_usedInLastSlab = std::exchange(other.m_usedInLastSlab, 0);
        m_free = std::move(other.m_free);
        other.m_slabs.clear();
        other.m_free.clear();
    }
    return *this;
}

RowStore::~RowStore()
{
    clear();
}

Cell* RowStore::allocate()
{
    if (!m_free.empty()) {
        Cell* row = m_free.back();
        m_free.pop_back();
        return row;
    }
    if (m_slabs.empty() || m_usedInLastSlab == m_slabs.back().rows) {
        // Slabs hold 4, 8, 16 and so on up to 512 rows.
        const std::size_t rows =
            m_slabs.empty() ? kFirstSlabRows : std::min(m_slabs.back().rows * 2, kMaxSlabRows);
        void* memory = ::operator new(rows* slotSize() * sizeof(Cell));
        m_slabs.push_back({std::unique_ptr<Cell, FreeMemory>(static_cast<Cell*>(memory)), rows});
        m_usedInLastSlab = 0;
    }
    Cell* row = m_slabs.back().cells.get() + slotSize() * m_usedInLastSlab++;
    std::uninitialized_default_construct_n(row, slotSize());
    return row;
}

void RowStore::release(Cell* row)
{
    // A slot on the free list twice would be handed out to two rows.
    Q_ASSERT(row && std::find(m_free.begin(), m_free.end(), row) == m_free.end());
    // Cells are reset, not destroyed, so the slot is ready for reuse and clear() can count it as
    // built.
    std::fill(row, row + slotSize(), Cell());
    m_free.push_back(row);
}

void RowStore::clear()
{
    for (std::size_t i = 0; i < m_slabs.size(); ++i) {
        // With slabs of 4 and 8 rows and 3 used in the last, 4 and then 3 slots are destroyed.
        const std::size_t made = i + 1 < m_slabs.size() ? m_slabs[i].rows : m_usedInLastSlab;
        std::destroy_n(m_slabs[i].cells.get(), made * slotSize());
    }
    m_slabs.clear();
    m_free.clear();
    m_usedInLastSlab = 0;
}

}  // namespace db
