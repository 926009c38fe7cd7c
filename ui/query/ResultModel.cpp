#include "ui/query/ResultModel.h"

#include "ui/query/FreedMemory.h"

#include <QTextBoundaryFinder>

namespace {

// No screen shows more of one cell, in UTF-16 units; copying takes the whole text.
constexpr qsizetype shownUnits = 1024;
// A view takes this many new rows in a few milliseconds; ten million at once would hold the
// window for a fifth of a second.
constexpr qint32 heldRowsAnnouncedAtOnce = 1 << 18;

// A cut text ends after its last whole character that fits: never inside a surrogate pair, nor
// between a letter and its marks. One unit more than fits says whether the cut ends one.
QString shownStart(QString text)
{
    if (text.size() <= shownUnits)
        return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(shownUnits);
    qsizetype end = characters.isAtBoundary() ? shownUnits : characters.toPreviousBoundary();
    // A single character longer than what fits is cut between its code points.
    if (end <= 0)
        end = text[shownUnits].isLowSurrogate() ? shownUnits - 1 : shownUnits;
    text.truncate(end);
    return text;
}

} // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultModel::announceRows()
{
    m_holdingRows = false;
    announceHeldRows();
}

void ResultModel::announceHeldRows()
{
    if (m_announcedRows == m_cells.rowCount())
        return;
    beginInsertRows({}, m_announcedRows, m_cells.rowCount() - 1);
    m_announcedRows = m_cells.rowCount();
    endInsertRows();
}

// Rows without columns show nothing, so views forget them here and learn of them again at
// the next announcement. Were they kept, each header added next would have a view lay out
// every row of the last result again: a fifth of a second a header after ten million rows.
void ResultModel::clearHeaders()
{
    if (m_headers.isEmpty())
        return;
    beginResetModel();
    m_headers.clear();
    m_announcedRows = 0;
    endResetModel();
}

void ResultModel::addHeader(const QString& text)
{
    beginInsertColumns({}, headerCount(), headerCount());
    m_headers << text;
    endInsertColumns();
}

void ResultModel::clearRows()
{
    beginResetModel();
    m_cells.clear();
    m_announcedRows = 0;
    endResetModel();
    // After the reset, so that what the view let go of for the rows goes back too.
    handBackFreedMemory();
}

qint32 ResultModel::addRow()
{
    const qint32 row = m_cells.addRow();
    if (!m_holdingRows || row + 1 - m_announcedRows >= heldRowsAnnouncedAtOnce)
        announceHeldRows();
    return row;
}

void ResultModel::removeRowsFrom(qint32 row)
{
    if (row < 0 || row >= m_cells.rowCount())
        return;
    if (row >= m_announcedRows) {
        m_cells.removeRowsFrom(row);
        return;
    }
    beginRemoveRows({}, row, m_announcedRows - 1);
    m_cells.removeRowsFrom(row);
    m_announcedRows = row;
    endRemoveRows();
}

bool ResultModel::setCell(qint32 row, qint32 column, QStringView text)
{
    if (column >= headerCount() || !m_cells.setCell(row, column, text))
        return false;
    if (row < m_announcedRows) {
        static const QList<int> roles{Qt::DisplayRole};
        const QModelIndex changed = index(row, column);
        emit dataChanged(changed, changed, roles);
    }
    return true;
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_announcedRows;
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : headerCount();
}

// A view asks for an index per row on every layout; this one needs no virtual calls.
QModelIndex ResultModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= m_announcedRows || column < 0 ||
        column >= headerCount())
        return {};
    return createIndex(row, column);
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return shownStart(m_cells.cell(index.row(), index.column(), shownUnits + 1));
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= headerCount())
        return {};
    return m_headers[section];
}
