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
    if (m_slabs.empty() || m_usedInLastSlab == kRowsPerSlab) {
        m_slabs.push_back(std::make_unique<Cell[]>(kRowsPerSlab * slotSize()));
        m_usedInLastSlab = 0;
    }
    return m_slabs.back().get() + slotSize() * m_usedInLastSlab++;
}

void RowStore::release(Cell* row)
{
    std::fill(row, row + slotSize(), Cell());
    m_free.push_back(row);
}

void RowStore::clear()
{
    m_slabs.clear();
    m_free.clear();
    m_usedInLastSlab = kRowsPerSlab;
}

}  // namespace db
