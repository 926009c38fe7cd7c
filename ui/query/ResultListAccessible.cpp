/*
 * Answers screen readers about the result list. The factory wraps a ResultList in a List, which
 * makes a Cell for a header or data cell the first time one is asked for. Both work out their
 * answers from the list's model, selection and geometry at the moment of the call, so a Cell
 * stores only its position. Cells belong to Qt's accessibility registry and are remembered by
 * number in the List, which drops them on a table model change and on its own destruction. The
 * factory must be installed before Qt is asked for the list's interface.
 */
#include "ui/query/ResultListAccessible.h"

#include "ui/query/ResultList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <limits>

namespace {

constexpr int headerRow = -1;

// A cell's number as a child of the list, the headers' row first, counted past what an int holds.
qint64 cellNumber(int row, int column, int columns)
{
    // With 3 columns the headers are 0 to 2, row 0 starts at 3, and row 2, column 1 is (2 + 1) * 3
    // + 1 = 10. Casting the row first keeps the whole sum in 64 bits.
    return (qint64(row) + 1) * columns + column;
}

// A cell's number as a child, or -1 for one past what an int holds.
int inRange(qint64 number)
{
    // Row 9,999,999 of a list 300 columns wide starts at 3,000,000,000, above the int limit of
    // 2,147,483,647, and so gives -1 instead of a wrapped number.
    return number <= std::numeric_limits<int>::max() ? int(number) : -1;
}

// One cell of the list, or with row headerRow the header of its column.
class Cell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    Cell(ResultList* list, int row, int column) : m_list(list), m_row(row), m_column(column) {}

    bool isValid() const override
    {
        // The pointer clears itself when the list is destroyed, so it is tested first. The header
        // row, -1, is below any row count, so a header is valid even in an empty list.
        return m_list && m_row < m_list->model()->rowCount() &&
               m_column < m_list->model()->columnCount();
    }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_list.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return {};
        const QAbstractItemModel* model = m_list->model();
        if (m_row == headerRow)
            return model->headerData(m_column, Qt::Horizontal).toString();
        return model->index(m_row, m_column).data().toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        QRect cell;
        if (m_row == headerRow) {
            // Header sections are measured in the header's own coordinates and cells in the
            // viewport's, so each is moved to the screen by its own widget.
            const QHeaderView* header = m_list->horizontalHeader();
            cell = QRect(header->sectionViewportPosition(m_column), 0,
                         header->sectionSize(m_column), header->height());
            return cell.translated(header->mapToGlobal(QPoint(0, 0)));
        }
        cell = m_list->visualRect(m_list->model()->index(m_row, m_column));
        return cell.translated(m_list->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override
    {
        return m_row == headerRow ? QAccessible::ColumnHeader : QAccessible::TreeItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // Both rectangles are in screen coordinates: a cell scrolled out of the list does not meet
        // the list's rectangle and is reported invisible.
        const QRect shown(m_list->mapToGlobal(QPoint(0, 0)), m_list->size());
        if (!shown.intersects(rect()))
            state.invisible = true;
        if (m_row == headerRow)
            return state;
        state.selectable = true;
        state.multiSelectable = true;
        state.focusable = true;
        state.selected = isSelected();
        const QModelIndex index = m_list->model()->index(m_row, m_column);
        state.focused = m_list->hasFocus() && m_list->currentIndex() == index;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // A header has no table cell interface, which is why List::indexOfChild has to look for it
        // by pointer.
        return type == QAccessible::TableCellInterface && m_row != headerRow
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override
    {
        return m_list->selectionModel()->isSelected(m_list->model()->index(m_row, m_column));
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        // The headers come first among the children, so a column's number is also its header's
        // child number.
        return {parent()->child(m_column)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<ResultList> m_list;
    int m_row;
    int m_column;
};

// The list: the column headers first, then the cells line by line.
class List : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit List(ResultList* list) : QAccessibleWidget(list, QAccessible::Tree) {}
    ~List() override { forgetCells(); }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = list()->indexAt(at);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    // Screen readers number children in an int: the cells past it are there by line and
    // column only.
    int childCount() const override
    {
        // The number of the first cell after the last row is also the total: 5 rows of 3 columns
        // give (5 + 1) * 3 = 18.
        return int(qMin<qint64>(cellNumber(rowCount(), 0), std::numeric_limits<int>::max()));
    }
    QAccessibleInterface* child(int index) const override
    {
        // Without columns the child count is 0, so every index is turned away here and the
        // division below never sees a zero.
        if (index < 0 || index >= childCount())
            return nullptr;
        const int columns = columnCount();
        // Undoes cellNumber: with 3 columns, 10 gives row 10 / 3 - 1 = 2 and column 10 % 3 = 1.
        return cell(index, index / columns - 1, index % columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QAccessibleTableCellInterface* cell =
            const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (cell)
            return inRange(cellNumber(cell->rowIndex(), cell->columnIndex()));
        // A header offers no row or column here, so it is found by comparing it with the
        // interfaces made so far; an unknown one gives -1.
        for (auto known = m_cells.cbegin(); known != m_cells.cend(); ++known)
            if (QAccessible::accessibleInterface(known.value()) == child)
                return inRange(known.key());
        return -1;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < headerRow || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return cell(cellNumber(row, column), row, column);
    }
    QString columnDescription(int column) const override
    {
        return model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return model()->columnCount(); }
    int rowCount() const override { return model()->rowCount(); }

    // Qt counts a row or column as selected only when all of it is. Two selected lines in a list
    // of 5 rows and 3 columns make 6 cells, 2 rows and no columns.
    int selectedCellCount() const override { return int(selection()->selectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : selection()->selectedIndexes())
            cells << cellAt(index.row(), index.column());
        return cells;
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selection()->selectedRows().size()); }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        for (const QModelIndex& index : selection()->selectedColumns())
            columns << index.column();
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (const QModelIndex& index : selection()->selectedRows())
            rows << index.row();
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        return selection()->isColumnSelected(column);
    }
    bool isRowSelected(int row) const override { return selection()->isRowSelected(row); }
    bool selectRow(int row) override
    {
        return selectLine(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    bool unselectRow(int row) override
    {
        return selectLine(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    // The list selects whole lines only.
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    // Cells are numbered by line and column, so any change to the rows or columns renumbers
    // them: they are made again as they are asked for.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

private:
    ResultList* list() const { return static_cast<ResultList*>(widget()); }
    QAbstractItemModel* model() const { return list()->model(); }
    QItemSelectionModel* selection() const { return list()->selectionModel(); }
    qint64 cellNumber(int row, int column) const
    {
        return ::cellNumber(row, column, columnCount());
    }

    // Makes a cell once and hands out the same interface until the cells are forgotten. Callers
    // check the range first, and number must match row and column, as it is the only key.
    QAccessibleInterface* cell(qint64 number, int row, int column) const
    {
        const auto known = m_cells.constFind(number);
        if (known != m_cells.constEnd())
            return QAccessible::accessibleInterface(*known);
        auto* cell = new Cell(list(), row, column);
        m_cells.insert(number, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    // Column 0 stands for the line, and the Rows flag in command widens it to the whole line. No
    // Clear flag is passed, so other selected lines stay selected. A row out of range gives false.
    bool selectLine(int row, QItemSelectionModel::SelectionFlags command)
    {
        const QModelIndex index = model()->index(row, 0);
        if (!index.isValid())
            return false;
        selection()->select(index, command);
        return true;
    }

    // Deleting by id also destroys the Cell, so interfaces handed out earlier must not be used
    // after this.
    void forgetCells()
    {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    mutable QHash<qint64, QAccessible::Id> m_cells; // by cell number
};

QAccessibleInterface* create(const QString& className, QObject* object)
{
    if (className == QLatin1String(ResultList::staticMetaObject.className()) &&
        object->isWidgetType())
        return new List(static_cast<ResultList*>(object));
    return nullptr;
}

} // namespace

namespace ResultListAccessible {

void install()
{
    // installFactory returns nothing, so the comma supplies the value, and the static runs it once
    // however often install() is called.
    static const bool installed = (QAccessible::installFactory(create), true);
    Q_UNUSED(installed);
}

int childOf(const QModelIndex& index)
{
    // The index must be valid: an invalid one has no model to ask for its columns.
    return inRange(cellNumber(index.row(), index.column(), index.model()->columnCount()));
}

} // namespace ResultListAccessible
