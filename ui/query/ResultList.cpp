#include "ui/query/ResultList.h"

#include "ui/query/ResultModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <stdexcept>

ResultList::ResultList(QWidget* parent) : QTreeView(parent), m_model(new ResultModel(this))
{
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(false);
}

void ResultList::clearColumnHeaders()
{
    m_model->clearHeaders();
}

void ResultList::addColumnHeader(const QString& text)
{
    m_model->addHeader(text);
}

qint32 ResultList::columnHeaderCount() const
{
    return m_model->headerCount();
}

void ResultList::clearListItems()
{
    m_model->clearRows();
}

qint32 ResultList::addListItem()
{
    return m_model->addRow();
}

void ResultList::setItemText(qint32 line, QStringView text)
{
    setCell(line, 0, text);
}

void ResultList::setSubItem(qint32 line, qint32 position, QStringView text)
{
    if (position < 1)
        throw std::out_of_range("a sub-item position starts at 1");
    setCell(line, position, text);
}

void ResultList::setCell(qint32 line, qint32 column, QStringView text)
{
    if (!m_model->setCell(line, column, text))
        throw std::invalid_argument("the list cannot take this cell");
}

QString ResultList::selectedLinesText() const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& row : rows) {
        for (qint32 column = 0; column < m_model->headerCount(); ++column) {
            if (column > 0)
                text += u'\t';
            text += m_model->cellText(row.row(), column);
        }
        text += u'\n';
    }
    return text;
}

void ResultList::setVisible(bool visible)
{
    if (visible)
        m_model->announceRows();
    else
        m_model->holdRows();
    QTreeView::setVisible(visible);
}

void ResultList::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedLinesText());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
