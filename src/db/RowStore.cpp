#include "db/RowStore.h"

#include <algorithm>

namespace db {

RowStore::RowStore(int columnCount) : m_columns(columnCount) {}

Cell* RowStore::allocate()
{
    if (!m_free.empty()) {
        Cell* row = m_free.back();
        m_free.pop_back();
        return row;
    }
    if (m_usedInLastSlab == m_lastSlabRows) {
        m_lastSlabRows =
            m_slabs.empty() ? kFirstSlabRows : std::min(m_lastSlabRows * 2, kMaxSlabRows);
        m_slabs.push_back(std::make_unique<Cell[]>(m_lastSlabRows * slotSize()));
        m_usedInLastSlab = 0;
    }
    return m_slabs.back().get() + slotSize() * m_usedInLastSlab++;
}

void RowStore::release(Cell* row)
{
    // A slot on the free list twice would be handed out to two rows.
    Q_ASSERT(row && std::find(m_free.begin(), m_free.end(), row) == m_free.end());
    std::fill(row, row + slotSize(), Cell());
    m_free.push_back(row);
}

void RowStore::clear()
{
    m_slabs.clear();
    m_free.clear();
    m_lastSlabRows = 0;
    m_usedInLastSlab = 0;
}

}  // namespace db
