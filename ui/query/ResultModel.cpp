#include "ui/query/ResultModel.h"

namespace {

// No screen shows more of one cell; copying takes the whole text.
constexpr qsizetype shownCharacters = 1024;

} // namespace

void ResultModel::clearHeaders()
{
    if (m_headers.isEmpty())
        return;
    beginRemoveColumns({}, 0, headerCount() - 1);
    m_headers.clear();
    endRemoveColumns();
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
    endResetModel();
}

qint32 ResultModel::addRow()
{
    const qint32 row = m_cells.rowCount();
    beginInsertRows({}, row, row);
    m_cells.addRow();
    endInsertRows();
    return row;
}

bool ResultModel::setCell(qint32 row, qint32 column, QStringView text)
{
    if (!m_cells.setCell(row, column, text))
        return false;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
    return true;
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cells.rowCount();
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : headerCount();
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return m_cells.cell(index.row(), index.column()).left(shownCharacters).toString();
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= headerCount())
        return {};
    return m_headers[section];
}
