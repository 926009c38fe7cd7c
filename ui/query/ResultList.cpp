#include "ui/query/ResultList.h"

#include "ui/query/ResultListAccessible.h"
#include "ui/query/ResultModel.h"
#include "ui/query/TabSeparated.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <stdexcept>

namespace {

// The focus is shown around the whole current line, not around one of its cells.
class NoCellFocus : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};

} // namespace

ResultList::ResultList(QWidget* parent) : QTableView(parent), m_model(new ResultModel(this))
{
    ResultListAccessible::install();
    setModel(m_model);
    setItemDelegate(new NoCellFocus(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setSectionsMovable(true);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    setUpNewRowHeader();
}

// The row header is never shown: it only lays the lines out, all one line high. It keeps room
// for as many rows as it once held, so each clearing gives the list a new one.
void ResultList::setUpNewRowHeader()
{
    auto* rows = new QHeaderView(Qt::Vertical, this);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(lineHeight());
    setVerticalHeader(rows);
    rows->hide();
}

// As high as the item delegate makes a line of text in the list's font.
int ResultList::lineHeight() const
{
    QStyleOptionViewItem line;
    initViewItemOption(&line);
    line.features |= QStyleOptionViewItem::HasDisplay;
    line.text = QStringLiteral("Xg");
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), this).height();
}

void ResultList::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        verticalHeader()->setDefaultSectionSize(lineHeight());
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
    setUpNewRowHeader();
}

qint32 ResultList::addListItem()
{
    return m_model->addRow();
}

void ResultList::removeListItemsFrom(qint32 line)
{
    m_model->removeRowsFrom(line);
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
            TabSeparated::appendCell(text, m_model->cellText(row.row(), column));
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
    QTableView::setVisible(visible);
}

void ResultList::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedLinesText());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// The keys move by lines as in a list: Home and End go to the first and last line, Left and
// Right scroll the columns, and a page is the lines the list shows from the current one on.
QModelIndex ResultList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const int lines = m_model->rowCount();
    if (!current.isValid() || lines == 0)
        return QTableView::moveCursor(cursorAction, modifiers);
    const auto line = [&](int row) { return m_model->index(row, current.column()); };
    const int top = visualRect(current).top();
    switch (cursorAction) {
    case MoveHome:
        return line(0);
    case MoveEnd:
        return line(lines - 1);
    case MovePageUp: {
        const int row = rowAt(top - viewport()->height());
        return line(row < 0 ? 0 : row);
    }
    case MovePageDown: {
        const int row = rowAt(top + viewport()->height());
        return line(row < 0 ? lines - 1 : row);
    }
    case MoveLeft:
    case MoveRight: {
        QScrollBar* columns = horizontalScrollBar();
        const int step = cursorAction == MoveLeft ? -columns->singleStep() : columns->singleStep();
        columns->setValue(columns->value() + step);
        return current;
    }
    default:
        return QTableView::moveCursor(cursorAction, modifiers);
    }
}

// The focus frame spans the line, so moving it repaints both lines whole. Screen readers learn
// of the move by the list's own numbering of its cells, not by a table view's.
void ResultList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (QAccessible::isActive() && current.isValid()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(ResultListAccessible::childOf(current));
        QAccessible::updateAccessibility(&focus);
    }
    QAbstractItemView::currentChanged(current, previous);
    updateLine(previous);
    updateLine(current);
}

// As a tree view did, screen readers are told of the first cell selected and unselected.
void ResultList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (QAccessible::isActive()) {
        for (const auto& [range, change] : {std::pair{&selected, QAccessible::SelectionAdd},
                                            std::pair{&deselected, QAccessible::SelectionRemove}}) {
            const QModelIndex first = range->indexes().value(0);
            if (!first.isValid())
                continue;
            QAccessibleEvent event(this, change);
            event.setChild(ResultListAccessible::childOf(first));
            QAccessible::updateAccessibility(&event);
        }
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

void ResultList::updateLine(const QModelIndex& index)
{
    if (index.isValid())
        viewport()->update(QRect(0, rowViewportPosition(index.row()), viewport()->width(),
                                 rowHeight(index.row())));
}

void ResultList::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !(hasFocus() || viewport()->hasFocus()))
        return;
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.state |= QStyle::State_KeyboardFocusChange;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
    focus.backgroundColor = palette().color(
        group, selectionModel()->isSelected(current) ? QPalette::Highlight : QPalette::Window);
    const QHeaderView* columns = horizontalHeader();
    focus.rect = QRect(-columns->offset(), rowViewportPosition(current.row()), columns->length(),
                       rowHeight(current.row()));
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}
