#pragma once

#include <QStringView>
#include <deque>
#include <memory>
#include <vector>

// The text of a result's cells, packed: all characters in large shared blocks, and per cell
// only where its text lies. A million rows then cost little more than their characters, and
// clearing them is a few frees rather than millions.
class CellStore {
public:
    void clear();

    qint32 rowCount() const { return qint32(m_rowStart.size()); }
    qint32 addRow();
    // Cells are written once, row after row and left to right, as a result is read; any other
    // write is refused. A cell never written reads as empty.
    bool setCell(qint32 row, qint32 column, QStringView text);
    QStringView cell(qint32 row, qint32 column) const;

private:
    struct CellRef {
        quint32 column;
        quint32 block;
        quint32 offset;
        quint32 length;
    };
    static constexpr quint32 blockSize = 1 << 16;

    // Space for length characters that stays where it is.
    std::pair<quint32, quint32> reserve(quint32 length);

    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    quint32 m_openBlock = 0;             // the block short texts go into
    quint32 m_openBlockUsed = blockSize; // full, until there is an open block
    std::deque<CellRef> m_cells;
    std::deque<quint64> m_rowStart; // each row's first cell in m_cells
};
