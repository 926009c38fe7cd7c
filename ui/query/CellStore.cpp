#include "ui/query/CellStore.h"

#include <cstring>

namespace {

bool fitsInOneByte(QStringView text)
{
    // No early exit: a loop over every character is one the compiler can widen.
    char16_t all = 0;
    for (const QChar c : text)
        all |= c.unicode();
    return all < 0x100;
}

} // namespace

void CellStore::clear() noexcept
{
    m_rows.clear();
    m_cellEnds.clear();
    m_text.clear();
}

qint32 CellStore::addRow()
{
    m_rows.push_back({m_cellEnds.size(), m_text.size()});
    return rowCount() - 1;
}

void CellStore::removeRowsFrom(qint32 row)
{
    if (row < 0 || row >= rowCount())
        return;
    const Row first = m_rows[size_t(row)];
    m_rows.shrink(size_t(row));
    m_cellEnds.shrink(first.firstCell);
    m_text.shrink(first.firstByte);
}

quint64 CellStore::cellCount(qint32 row) const
{
    const quint64 end =
        row + 1 < rowCount() ? m_rows[size_t(row) + 1].firstCell : m_cellEnds.size();
    return end - m_rows[size_t(row)].firstCell;
}

bool CellStore::setCell(qint32 row, qint32 column, QStringView text)
{
    if (row != rowCount() - 1 || column < 0 || quint64(column) < cellCount(row))
        return false;
    const bool oneByte = fitsInOneByte(text);
    const size_t bytes = size_t(text.size()) * (oneByte ? 1 : sizeof(char16_t));
    const quint64 rowBytes = m_text.size() - m_rows.back().firstByte;
    if (bytes > maxRowBytes - rowBytes)
        return false;

    // A write that runs out of memory part-way takes back what it added, so that the cell
    // reads as never written and the next one starts where it should.
    const size_t cellEntries = m_cellEnds.size();
    const size_t textBytes = m_text.size();
    try {
        for (quint64 skipped = cellCount(row); skipped < quint64(column); ++skipped)
            m_cellEnds.push_back(quint32(rowBytes));
        if (oneByte) {
            m_text.append(bytes, [&](char* to, size_t done, size_t n) {
                for (size_t i = 0; i < n; ++i)
                    to[i] = char(text[qsizetype(done + i)].unicode());
            });
        } else {
            const auto* from = reinterpret_cast<const char*>(text.utf16());
            m_text.append(
                bytes, [&](char* to, size_t done, size_t n) { std::memcpy(to, from + done, n); });
        }
        m_cellEnds.push_back(quint32(rowBytes + bytes) | (oneByte ? 0 : utf16Cell));
    } catch (...) {
        m_cellEnds.shrink(cellEntries);
        m_text.shrink(textBytes);
        throw;
    }
    return true;
}

QString CellStore::cell(qint32 row, qint32 column, qsizetype maxLength) const
{
    if (row < 0 || row >= rowCount() || column < 0 || quint64(column) >= cellCount(row))
        return {};
    const Row& found = m_rows[size_t(row)];
    const quint64 entry = found.firstCell + quint64(column);
    const quint32 start = column == 0 ? 0 : m_cellEnds[entry - 1] & ~utf16Cell;
    const quint32 end = m_cellEnds[entry];
    const bool oneByte = !(end & utf16Cell);
    const size_t characterSize = oneByte ? 1 : sizeof(char16_t);
    const qsizetype length =
        qMin(qsizetype(((end & ~utf16Cell) - start) / characterSize), maxLength);
    if (length == 0)
        return {};

    QString text(length, Qt::Uninitialized);
    QChar* to = text.data();
    const size_t first = found.firstByte + start;
    if (oneByte) {
        m_text.read(first, size_t(length), [&](const char* from, size_t done, size_t n) {
            for (size_t i = 0; i < n; ++i)
                to[done + i] = QLatin1Char(from[i]);
        });
    } else {
        // A UTF-16 cell may start at any byte and span chunks, so it is copied byte by byte.
        m_text.read(first, size_t(length) * characterSize,
                    [&](const char* from, size_t done, size_t n) {
                        std::memcpy(reinterpret_cast<char*>(to) + done, from, n);
                    });
    }
    return text;
}
