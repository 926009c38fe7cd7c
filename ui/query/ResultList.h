#pragma once

#include <QTableView>

class ResultModel;

// The result list in report view: one column per header, one line per row, and the
// operations a fill uses on it. A write the list cannot take throws.
//
// A table view dressed as a plain list: whole lines, no grid, no row numbers. Unlike a tree
// view it keeps no item per row, only the hidden row header's few bytes a row, and those go
// back when the list is cleared.
class ResultList : public QTableView {
    Q_OBJECT
public:
    explicit ResultList(QWidget* parent);

    void clearColumnHeaders();
    void addColumnHeader(const QString& text);
    qint32 columnHeaderCount() const;

    void clearListItems();
    qint32 addListItem();
    // Removes the lines from line on.
    void removeListItemsFrom(qint32 line);
    void setItemText(qint32 line, QStringView text);
    void setSubItem(qint32 line, qint32 position, QStringView text);

    // The selected lines as tab-separated text, one line per row, as a spreadsheet takes it:
    // a cell that would break its line or column apart is quoted.
    QString selectedLinesText() const;

    // A hidden list, as during a fill, holds its new rows back from the view until it is shown.
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void changeEvent(QEvent* event) override;

private:
    void setCell(qint32 line, qint32 column, QStringView text);
    void setUpNewRowHeader();
    int lineHeight() const;
    void updateLine(const QModelIndex& index);

    ResultModel* m_model;
};
