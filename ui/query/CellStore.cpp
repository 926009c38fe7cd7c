#include "ui/query/CellStore.h"

#include <cstring>

void CellStore::clear()
{
    std::vector<std::unique_ptr<char16_t[]>>().swap(m_blocks);
    m_openBlockUsed = blockSize;
    m_cells.clear();
    m_rowStart.clear();
}

qint32 CellStore::addRow()
{
    m_rowStart.push_back(m_cells.size());
    return rowCount() - 1;
}

std::pair<quint32, quint32> CellStore::reserve(quint32 length)
{
    // A long text gets a block of its own, so that blocks waste at most half their size.
    if (length > blockSize / 2) {
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(length));
        return {quint32(m_blocks.size() - 1), 0};
    }
    if (blockSize - m_openBlockUsed < length) {
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(blockSize));
        m_openBlock = quint32(m_blocks.size() - 1);
        m_openBlockUsed = 0;
    }
    const quint32 offset = m_openBlockUsed;
    m_openBlockUsed += length;
    return {m_openBlock, offset};
}

bool CellStore::setCell(qint32 row, qint32 column, QStringView text)
{
    if (row != rowCount() - 1 || column < 0 || text.size() > qsizetype(UINT32_MAX))
        return false;
    if (m_cells.size() > m_rowStart.back() && m_cells.back().column >= quint32(column))
        return false;
    const auto length = quint32(text.size());
    // An empty text takes no room, and may come before any block exists.
    if (length == 0) {
        m_cells.push_back({quint32(column), 0, 0, 0});
        return true;
    }
    const auto [block, offset] = reserve(length);
    std::memcpy(m_blocks[block].get() + offset, text.utf16(), length * sizeof(char16_t));
    m_cells.push_back({quint32(column), block, offset, length});
    return true;
}

QStringView CellStore::cell(qint32 row, qint32 column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    size_t first = m_rowStart[size_t(row)];
    const size_t end = row + 1 < rowCount() ? m_rowStart[size_t(row) + 1] : m_cells.size();
    // A binary search, since a row's cells are in column order.
    size_t last = end;
    while (first < last) {
        const size_t middle = first + (last - first) / 2;
        if (m_cells[middle].column < quint32(column))
            first = middle + 1;
        else
            last = middle;
    }
    if (first == end || m_cells[first].column != quint32(column))
        return {};
    const CellRef& found = m_cells[first];
    if (found.length == 0)
        return {};
    return QStringView(m_blocks[found.block].get() + found.offset, qsizetype(found.length));
}
