#pragma once

#include <QStringView>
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

    // An array that grows in fixed chunks which never move: growing never copies what it
    // holds, and clearing frees one chunk per few thousand entries.
    template <typename T> class Chunked {
    public:
        size_t size() const { return m_size; }
        const T& operator[](size_t i) const { return m_chunks[i / chunkSize][i % chunkSize]; }
        const T& back() const { return (*this)[m_size - 1]; }
        void push_back(const T& value)
        {
            if (m_size % chunkSize == 0)
                m_chunks.push_back(std::make_unique_for_overwrite<T[]>(chunkSize));
            m_chunks.back()[m_size % chunkSize] = value;
            ++m_size;
        }
        void clear()
        {
            std::vector<std::unique_ptr<T[]>>().swap(m_chunks);
            m_size = 0;
        }

    private:
        static constexpr size_t chunkSize = 4096;
        std::vector<std::unique_ptr<T[]>> m_chunks;
        size_t m_size = 0;
    };

    // Space for length characters that stays where it is.
    std::pair<quint32, quint32> reserve(quint32 length);

    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    quint32 m_openBlock = 0;             // the block short texts go into
    quint32 m_openBlockUsed = blockSize; // full, until there is an open block
    Chunked<CellRef> m_cells;
    Chunked<quint64> m_rowStart; // each row's first cell in m_cells
};
