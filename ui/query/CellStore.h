#pragma once

#include "ui/query/ChunkedArray.h"

#include <QString>
#include <QStringView>
#include <limits>

// The text of a result's cells, packed: all characters one after another in large chunks, one
// byte each where a cell's characters all fit in Latin-1 and UTF-16 otherwise, and per cell
// only where its text ends. A million rows then cost little more than their characters, and
// clearing them is a few frees rather than millions.
class CellStore {
public:
    void clear() noexcept;

    qint32 rowCount() const { return qint32(m_rows.size()); }
    qint32 addRow();
    // Drops the rows from row on, and their cells, as if they had never been added.
    void removeRowsFrom(qint32 row);
    // Cells are written once, row after row and left to right, as a result is read; any other
    // write is refused, as is one that would take a row's text past 2 GiB. A cell never written
    // reads as empty.
    bool setCell(qint32 row, qint32 column, QStringView text);
    // The cell's text, or as much of it as fits in maxLength UTF-16 code units.
    QString cell(qint32 row, qint32 column,
                 qsizetype maxLength = std::numeric_limits<qsizetype>::max()) const;

private:
    struct Row {
        quint64 firstCell; // in m_cellEnds
        quint64 firstByte; // in m_text
    };
    // A cell's entry: where its text ends, in bytes from its row's first, and whether it is
    // UTF-16. It starts where the cell before it in the row ends. Cells skipped over in a row
    // are empty entries; those after its last written one take nothing.
    static constexpr quint32 utf16Cell = 0x8000'0000;
    static constexpr quint32 maxRowBytes = utf16Cell - 1;

    quint64 cellCount(qint32 row) const;

    ChunkedArray<Row> m_rows;
    ChunkedArray<quint32> m_cellEnds;
    ChunkedArray<char> m_text;
};
