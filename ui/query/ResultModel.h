#pragma once

#include "ui/query/CellStore.h"

#include <QAbstractTableModel>
#include <QStringList>

// The rows of the result list: column headers and packed cell text, nothing per cell that a
// view does not need.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject* parent);

    // Views see no rows until the next announcement.
    void clearHeaders();
    void addHeader(const QString& text);
    qint32 headerCount() const { return qint32(m_headers.size()); }

    void clearRows();
    qint32 addRow();
    // Takes back the rows from row on, for a fill that could not keep them whole.
    void removeRowsFrom(qint32 row);
    bool setCell(qint32 row, qint32 column, QStringView text);
    // Rows added while rows are held wait, and are told to views a large batch at a time, the
    // last of them by announceRows(), which stops holding: a view then takes a quarter of a
    // million rows at once instead of one at a time.
    void holdRows() { m_holdingRows = true; }
    void announceRows();
    // The whole text of a cell; what a view shows of a very long one is cut short.
    QString cellText(qint32 row, qint32 column) const { return m_cells.cell(row, column); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void announceHeldRows();

    QStringList m_headers;
    CellStore m_cells;
    qint32 m_announcedRows = 0; // what views know of; the rest are still to be announced
    bool m_holdingRows = false;
};
