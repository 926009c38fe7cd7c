/*
 * Drives ResultList directly, without a server, and checks what its model announces, what it shows
 * and copies, and how much memory it holds. For looks, keys and accessibility the measure is
 * FormerList, a QTreeView on the same model; each view has its own selection, so the tests set
 * both. Rows added to a hidden list stay out of the model's count until a batch is announced or
 * the list is shown. The memory tests compare resident bytes of the process, so background
 * releases must have ended before the last reading.
 */
#include "ui/query/FreedMemory.h"
#include "ui/query/ResultList.h"
#include "ui/query/ResultListAccessible.h"
#include "ui/query/SystemPages.h"

#include "ResidentMemory.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <limits>
#include <stdexcept>

namespace {

// Asks by display role, so a long cell comes back shortened, as a view gets it; selectedLinesText
// is the way to the whole text.
QString shown(const ResultList& list, int row, int column)
{
    return list.model()->data(list.model()->index(row, column), Qt::DisplayRole).toString();
}

// The list as it used to be, a tree view over the same rows: what the list must still look
// and act like.
class FormerList : public QTreeView {
public:
    // Font and size are copied once, here, so the list must have its final size before this is
    // built. The model still belongs to the list, which therefore has to outlive this view;
    // declaring the list first does that.
    explicit FormerList(const ResultList& list)
    {
        setModel(list.model());
        setFont(list.font());
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setUniformRowHeights(true);
        setAllColumnsShowFocus(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        header()->setSectionResizeMode(QHeaderView::Interactive);
        header()->setStretchLastSection(false);
        resize(list.size());
    }
};

// Gives four columns, two of them with the same header and one with none, and leaves the list
// visible. The third column gets no text in any row.
void fill(ResultList& list, int rows)
{
    for (const char* header : {"id", "label", "", "label"})
        list.addColumnHeader(QString::fromLatin1(header));
    list.setVisible(false);
    for (int row = 0; row < rows; ++row) {
        const qint32 line = list.addListItem();
        list.setItemText(line, QString::number(row));
        list.setSubItem(line, 1, QStringLiteral("line %1").arg(row));
        // Rows divisible by 3 get no fourth cell at all, and others may get an empty one: row 7
        // holds seven repeats, row 40 holds none since 40 % 40 = 0.
        if (row % 3)
            list.setSubItem(line, 3, QStringLiteral("é字").repeated(row % 40));
    }
    list.setVisible(true);
}

// What a widget is asked to paint.
class PaintedRegion : public QObject {
public:
    // Starts collecting at once, so it has to be made after the first painting is over, or that
    // would count as well.
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Adds up the regions of all paint events, since one change may be painted in several. The
        // event is then passed on, so the widget still paints.
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// Selection and focus can be drawn differently in an inactive window, so each view is made active
// before its picture is taken. A null image means that the window did not become active in time.
QImage shot(QWidget& view)
{
    view.activateWindow();
    view.setFocus();
    if (!QTest::qWaitForWindowActive(&view))
        return {};
    QCoreApplication::processEvents();
    return view.grab().toImage();
}

} // namespace

class ResultListTest : public QObject {
    Q_OBJECT

private slots:
    void aHiddenListAnnouncesItsNewRowsInOneGoWhenShown()
    {
        QWidget window;
        ResultList list(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        list.addColumnHeader(QStringLiteral("n"));
        QAbstractItemModel& model = *list.model();
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        list.setItemText(list.addListItem(), QStringLiteral("shown"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.rowCount(), 1);

        // While the list is hidden, the model keeps reporting the one row it has announced,
        // although 1,000 more are added.
        list.setVisible(false);
        for (int i = 1; i <= 1000; ++i)
            list.setItemText(list.addListItem(), QString::number(i));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.rowCount(), 1);

        list.setVisible(true);
        QCOMPARE(inserted.count(), 2);
        // Arguments 1 and 2 of rowsInserted are the first and last new row, both included: rows 1
        // to 1000 join row 0, which makes 1001.
        QCOMPARE(inserted.last().at(1).toInt(), 1);
        QCOMPARE(inserted.last().at(2).toInt(), 1000);
        QCOMPARE(model.rowCount(), 1001);
        QCOMPARE(model.index(1000, 0).data().toString(), QStringLiteral("1000"));

        // Shown again, the list announces each new row as it comes.
        list.addListItem();
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(model.rowCount(), 1002);
    }

    // A view takes a batch of rows at a time, however many a hidden list is given.
    void aHiddenListAnnouncesALargeResultInBatches()
    {
        ResultList list(nullptr);
        list.addColumnHeader(QStringLiteral("n"));
        list.show();
        QAbstractItemModel& model = *list.model();
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        list.setVisible(false);
        constexpr int rows = 600'000;
        for (int i = 0; i < rows; ++i)
            list.addListItem();
        // Checked before the list is shown again: at least two batches went out while it was
        // hidden, and a remainder is still held back.
        QVERIFY(inserted.count() >= 2);
        QVERIFY(model.rowCount() < rows);
        list.setVisible(true);
        QCOMPARE(model.rowCount(), rows);
        int announced = 0;
        // The batches must join without gap or overlap, each starting at the number of rows
        // announced so far. With 600,000 rows a single batch may hold at most 300,000.
        for (const QList<QVariant>& batch : inserted) {
            QCOMPARE(batch.at(1).toInt(), announced);
            const int size = batch.at(2).toInt() - batch.at(1).toInt() + 1;
            QVERIFY(size > 0 && size <= rows / 2);
            announced += size;
        }
        QCOMPARE(announced, rows);
    }

    // Lines removed from a point on, whether the view knew of them yet or not, leave the view
    // with the lines before it, and a line added next follows them.
    void linesRemovedFromAPointLeaveTheLinesBefore_data()
    {
        // The two hidden cases differ in whether the line at from has been announced yet. That
        // depends on the list's batch size, so these numbers go with it.
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("shown") << 500 << false;
        QTest::newRow("hidden, among those the view knows") << 100'000 << true;
        QTest::newRow("hidden, among those still held back") << 290'000 << true;
    }
    void linesRemovedFromAPointLeaveTheLinesBefore()
    {
        QFETCH(int, from);
        QFETCH(bool, hidden);
        constexpr int rows = 300'000;
        ResultList list(nullptr);
        list.addColumnHeader(QStringLiteral("n"));
        list.show();
        list.setVisible(!hidden);
        for (int row = 0; row < rows; ++row)
            list.setItemText(list.addListItem(), QString::number(row));
        list.removeListItemsFrom(from);
        list.setItemText(list.addListItem(), QStringLiteral("next"));
        list.setVisible(true);

        const QAbstractItemModel& model = *list.model();
        QCOMPARE(model.rowCount(), from + 1);
        // The vertical header keeps a count of its own, which has to follow the model through the
        // removal.
        QCOMPARE(list.verticalHeader()->count(), from + 1);
        QCOMPARE(model.index(from - 1, 0).data().toString(), QString::number(from - 1));
        QCOMPARE(model.index(from, 0).data().toString(), QStringLiteral("next"));
    }

    // A view shows at most 1,024 UTF-16 units of a cell, cut only between whole characters.
    void aLongCellShowsItsStartAndCopiesWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        // One text fits Latin-1 and the other does not; both are far over the limit and have no
        // character of several units near the cut.
        const QString latin1(1 << 20, u'ÿ');
        const QString wide = QStringLiteral("字").repeated(1 << 20);
        QTest::newRow("Latin-1 megabyte") << latin1 << latin1.left(1024);
        QTest::newRow("UTF-16 megabyte") << wide << wide.left(1024);
        QTest::newRow("short") << QStringLiteral("é🦀") << QStringLiteral("é🦀");
        // The 1,024th unit is the first half of an emoji.
        const QString emoji = QStringLiteral("🦀").repeated(1024);
        // The x takes one unit and each emoji two, so x and 511 emoji fill 1,023 units. The next
        // emoji would need units 1,024 and 1,025 and is left out whole.
        QTest::newRow("emoji") << u'x' + emoji << u'x' + emoji.left(1022);
        // The 1,025th is an accent on the letter before it.
        const QString accented = QString(1023, u'a') + QStringLiteral("e\u0301\u0301z");
        // Here the e is the 1,024th unit. Keeping it without its accents would show another
        // character, so the text ends after the 1,023 letters before it.
        QTest::newRow("combining marks") << accented << accented.left(1023);
        // The letter and its 2,000 accents are one character, longer than the limit. Ending before
        // it would show nothing, so this one is cut inside, at 1,024 units.
        QTest::newRow("a character of many units")
            << u'a' + QString(2000, QChar(0x0301)) << u'a' + QString(1023, QChar(0x0301));
        // Each repeat takes five units, one for x and four for the flag. After 204 repeats, 1,020
        // units, an x still fits as unit 1,021; the next flag would end at 1,025.
        QTest::newRow("flags") << QStringLiteral("x🇩🇪").repeated(400)
                               << QStringLiteral("x🇩🇪").repeated(204) + u'x';
    }
    void aLongCellShowsItsStartAndCopiesWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        ResultList list(nullptr);
        list.addColumnHeader(QStringLiteral("a"));
        list.addColumnHeader(QStringLiteral("b"));
        list.show();
        const qint32 line = list.addListItem();
        list.setItemText(line, QStringLiteral("x"));
        list.setSubItem(line, 1, text);
        QCOMPARE(shown(list, line, 1), start);
        // Copying goes by the stored text and not by the shortened one, so even the megabyte cells
        // must come out complete.
        list.selectAll();
        QVERIFY(list.selectedLinesText() == QStringLiteral("x\t") + text + u'\n');
    }

    void aSubItemBeyondTheColumnsIsRefused()
    {
        ResultList list(nullptr);
        list.addColumnHeader(QStringLiteral("a"));
        list.addColumnHeader(QStringLiteral("b"));
        list.show();
        const qint32 line = list.addListItem();
        // Positions count from 0, the item text being column 0, so with two columns 2 is the first
        // one refused. The line must stay usable after the exception.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 list.setSubItem(line, 2, QStringLiteral("none")));
        list.setSubItem(line, 1, QStringLiteral("b1"));
        QCOMPARE(shown(list, line, 1), QStringLiteral("b1"));
    }

    // Pixel for pixel: headers at their default width, lines as high, no grid, no row numbers,
    // the selection and the focus across whole lines.
    void theListLooksAsItUsedTo()
    {
        ResultList list(nullptr);
        list.resize(420, 300);
        fill(list, 100);
        // Built after the resize and the fill, as it takes over the list's size at this point.
        FormerList former(list);
        list.show();
        former.show();
        for (QAbstractItemView* view :
             {static_cast<QAbstractItemView*>(&list), static_cast<QAbstractItemView*>(&former)}) {
            view->move(0, 0);
            QVERIFY(QTest::qWaitForWindowExposed(view));
            // NoUpdate sets the current line without selecting it. The selection then holds a line
            // on its own, 2, and two neighbours, 5 and 6, with the focus on a selected line.
            view->selectionModel()->setCurrentIndex(list.model()->index(5, 0),
                                                    QItemSelectionModel::NoUpdate);
            for (int row : {2, 5, 6})
                view->selectionModel()->select(list.model()->index(row, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
        }
        // One null check is enough: if only the former view's picture were missing, the sizes
        // would differ.
        const QImage shown = shot(list);
        const QImage before = shot(former);
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.size(), before.size());
        QVERIFY(shown == before);
    }

    // On screen only what changed is painted again: the focus leaves the whole line it was on.
    void movingTheFocusRepaintsBothLinesWhole()
    {
        ResultList list(nullptr);
        list.resize(420, 300);
        fill(list, 20);
        list.show();
        list.activateWindow();
        list.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        // As when the list takes the focus: a current line, none selected.
        list.selectionModel()->setCurrentIndex(list.model()->index(3, 0),
                                               QItemSelectionModel::NoUpdate);
        // Lets the painting caused by showing, activating and setting the current line finish
        // before the regions are collected.
        QCoreApplication::processEvents();
        PaintedRegion painted(list.viewport());
        // With Ctrl held, the arrow key moves the current line and leaves the selection alone, so
        // a repaint cannot come from a changed selection.
        QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(list.currentIndex().row(), 4);
        QTRY_VERIFY(!painted.region.isEmpty());
        for (int row : {3, 4}) {
            // The rectangle spans the viewport and not just the columns, so the empty space to the
            // right of the last column must be repainted too.
            const QRect line(0, list.rowViewportPosition(row), list.viewport()->width(),
                             list.rowHeight(row));
            QVERIFY2(painted.region.intersected(line) == QRegion(line),
                     qPrintable(QString::number(row)));
        }
    }

    void keysMoveByLinesAsTheyUsedTo_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("down and up") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up};
        // The first line is current from the start, so neither key has anywhere to go; the end
        // case below does the same at the last line with Down and Page Down.
        QTest::newRow("up at the top") << QList<int>{Qt::Key_Up, Qt::Key_Up};
        QTest::newRow("pages down and up")
            << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_PageUp};
        QTest::newRow("end, down, home")
            << QList<int>{Qt::Key_End, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Home};
        QTest::newRow("end and page up") << QList<int>{Qt::Key_End, Qt::Key_PageUp, Qt::Key_Up};
        QTest::newRow("left and right scroll")
            << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left};
    }
    void keysMoveByLinesAsTheyUsedTo()
    {
        QFETCH(QList<int>, keys);
        ResultList list(nullptr);
        list.resize(200, 240);
        fill(list, 1000);
        // Takes the small size of 200 by 240, in which 1,000 lines and four columns leave the
        // views something to scroll.
        FormerList former(list);
        QList<QAbstractItemView*> views{&list, &former};
        for (QAbstractItemView* view : views) {
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
            view->setCurrentIndex(list.model()->index(0, 0));
        }
        // Compared after each key and not just at the end, as two wrong steps could cancel each
        // other out.
        for (const int key : keys) {
            QTest::keyClick(&list, Qt::Key(key));
            QTest::keyClick(&former, Qt::Key(key));
            QCOMPARE(list.currentIndex().row(), former.currentIndex().row());
            // Both selections hold indexes of the same model, so the lists of rows can be compared
            // directly.
            QCOMPARE(list.selectionModel()->selectedRows(),
                     former.selectionModel()->selectedRows());
            // One line of four columns: a key must move the selection as a whole line and not
            // leave the earlier one selected.
            QCOMPARE(list.selectionModel()->selectedIndexes().size(), 4);
            QCOMPARE(list.verticalScrollBar()->value(), former.verticalScrollBar()->value());
            QCOMPARE(list.horizontalScrollBar()->value(), former.horizontalScrollBar()->value());
        }
        // Tab has to take the focus out of the list instead of moving from cell to cell.
        QTest::keyClick(&list, Qt::Key_Tab);
        QVERIFY(!list.hasFocus());
    }

    void copyTakesTheSelectedLinesWhole()
    {
        ResultList list(nullptr);
        fill(list, 10);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setCurrentIndex(list.model()->index(8, 2));
        QTest::keyClick(&list, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(&list, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keySequence(&list, QKeySequence::Copy);
        // Every column of each line, an empty cell as nothing between its tabs.
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("6\tline 6\t\t\n7\tline 7\t\t%1\n8\tline 8\t\t%2\n")
                     .arg(QStringLiteral("é字").repeated(7), QStringLiteral("é字").repeated(8)));
    }

    // As spreadsheets read tab-separated text: a cell that holds a tab, a line break or a
    // double quote is quoted, its quotes doubled; any other cell is copied as it is, also one
    // that a spreadsheet would take for a formula: the copy is the data, unchanged.
    void copyQuotesCellsThatWouldBreakTheLines_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("copied");
        QTest::newRow("plain") << QStringLiteral("a b,c;d'e") << QStringLiteral("a b,c;d'e");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("\"a\tb\"");
        QTest::newRow("line feed") << QStringLiteral("Microsoft SQL Server 2019\n\tCopyright")
                                   << QStringLiteral("\"Microsoft SQL Server 2019\n\tCopyright\"");
        QTest::newRow("carriage return")
            << QStringLiteral("a\r\nb") << QStringLiteral("\"a\r\nb\"");
        QTest::newRow("double quote")
            << QStringLiteral("say \"hi\"") << QStringLiteral("\"say \"\"hi\"\"\"");
        // Four quotes come out: the one in the cell, doubled, inside an enclosing pair.
        QTest::newRow("only a quote") << QStringLiteral("\"") << QStringLiteral("\"\"\"\"");
        QTest::newRow("equals sign") << QStringLiteral("=1+2") << QStringLiteral("=1+2");
        QTest::newRow("plus sign")
            << QStringLiteral("+49 30 1234") << QStringLiteral("+49 30 1234");
        QTest::newRow("minus sign") << QStringLiteral("-2") << QStringLiteral("-2");
        QTest::newRow("at sign") << QStringLiteral("@SUM(A1)") << QStringLiteral("@SUM(A1)");
        // Quoted because of the double quotes inside, not because of the equals sign in front.
        QTest::newRow("formula with a quote")
            << QStringLiteral("=HYPERLINK(\"x\")") << QStringLiteral("\"=HYPERLINK(\"\"x\"\")\"");
    }
    void copyQuotesCellsThatWouldBreakTheLines()
    {
        QFETCH(QString, cell);
        QFETCH(QString, copied);
        ResultList list(nullptr);
        for (const char* header : {"a", "b", "c"})
            list.addColumnHeader(QString::fromLatin1(header));
        list.show();
        // The cell stands between two others and in two lines, so one that spilled over would
        // shift the text after it. In the expected text below, a single arg call replaces both %1
        // markers.
        for (int row = 0; row < 2; ++row) {
            const qint32 line = list.addListItem();
            list.setItemText(line, QString::number(row));
            list.setSubItem(line, 1, cell);
            list.setSubItem(line, 2, QStringLiteral("end"));
        }
        list.selectAll();
        QTest::keySequence(&list, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("0\t%1\tend\n1\t%1\tend\n").arg(copied));
        // The list still shows the cell as it is.
        QCOMPARE(shown(list, 0, 1), cell);
    }

    // A screen reader finds the same tree of lines as before: its children in the same order
    // with the same roles and texts, the same table of rows, columns and headers.
    void screenReadersSeeTheSameList()
    {
        ResultList list(nullptr);
        fill(list, 5);
        FormerList former(list);
        list.show();
        former.show();
        list.selectionModel()->select(list.model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        former.selectionModel()->select(list.model()->index(2, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&list);
        QAccessibleInterface* before = QAccessible::queryAccessibleInterface(&former);
        QCOMPARE(shown->role(), before->role());
        // The tree view counts its header line among the children: five lines and the header, four
        // columns each, make 24.
        QCOMPARE(shown->childCount(), before->childCount());
        for (int i = 0; i < before->childCount(); ++i) {
            QAccessibleInterface* child = shown->child(i);
            QAccessibleInterface* formerChild = before->child(i);
            QVERIFY(child && formerChild);
            QCOMPARE(child->role(), formerChild->role());
            QCOMPARE(child->text(QAccessible::Name), formerChild->text(QAccessible::Name));
            QCOMPARE(child->state().selected, formerChild->state().selected);
            // Parent and index must lead back to where the child came from, since a screen reader
            // walks the tree in both directions.
            QCOMPARE(child->parent(), shown);
            QCOMPARE(shown->indexOfChild(child), i);
        }

        QAccessibleTableInterface* table = shown->tableInterface();
        QAccessibleTableInterface* formerTable = before->tableInterface();
        QVERIFY(table && formerTable);
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->selectedRows(), formerTable->selectedRows());
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(table->columnDescription(column), formerTable->columnDescription(column));
            for (int row = 0; row < 5; ++row) {
                QAccessibleTableCellInterface* cell =
                    table->cellAt(row, column)->tableCellInterface();
                QVERIFY(cell);
                // The focus and selection events name the cell by the same number.
                QCOMPARE(ResultListAccessible::childOf(list.model()->index(row, column)),
                         shown->indexOfChild(table->cellAt(row, column)));
                QCOMPARE(cell->rowIndex(), row);
                QCOMPARE(cell->columnIndex(), column);
                QCOMPARE(cell->isSelected(), row == 2);
                QCOMPARE(cell->columnHeaderCells().size(), 1);
                QCOMPARE(cell->columnHeaderCells().first()->text(QAccessible::Name),
                         table->columnDescription(column));
            }
        }
        QCOMPARE(table->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("line 2"));
        QCOMPARE(table->columnDescription(1), QStringLiteral("label"));
    }

    // The view keeps at most a few bytes a row for what it shows, and gives them back when the
    // list is cleared.
    // Past 2^31 cells a screen reader is told of as many children as an int holds, and every
    // cell, numbered or not, is still there to be asked for by its line and column.
    void screenReadersCountALargeListInRange()
    {
        // (rows + 1) * columns is just past 2^31 - 1.
        constexpr int columns = 1 << 12;
        // 524,288 lines of 4,096 columns are exactly 2^31 cells, and the header line adds 4,096
        // children. An int ends at 2,147,483,647, so the plain product does not fit in one.
        constexpr int rows = 1 << 19;
        ResultList list(nullptr);
        list.setVisible(false);
        for (int column = 0; column < columns; ++column)
            list.addColumnHeader(QString());
        for (int row = 0; row < rows; ++row)
            list.addListItem();
        // The only cell with a text, so finding it by line and column proves that the right one
        // was reached.
        list.setSubItem(rows - 1, columns - 1, QStringLiteral("last"));
        list.setVisible(true);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&list);
        QCOMPARE(shown->childCount(), std::numeric_limits<int>::max());
        // The highest number that can be asked for is 2,147,483,646. It must still give a child,
        // and that child must give the same number back.
        QAccessibleInterface* lastNumbered = shown->child(shown->childCount() - 1);
        QVERIFY(lastNumbered);
        QCOMPARE(shown->indexOfChild(lastNumbered), shown->childCount() - 1);
        QVERIFY(!shown->child(-1));

        QAccessibleInterface* last = shown->tableInterface()->cellAt(rows - 1, columns - 1);
        QVERIFY(last);
        QCOMPARE(last->text(QAccessible::Name), QStringLiteral("last"));
        QCOMPARE(last->tableCellInterface()->rowIndex(), rows - 1);
        QCOMPARE(last->tableCellInterface()->columnIndex(), columns - 1);
        // Counted on from the header line, this cell would be number 524,288 * 4,096 + 4,095,
        // which is beyond an int. It gets -1 instead of a number that wrapped around, and childOf
        // has to agree with indexOfChild.
        QCOMPARE(shown->indexOfChild(last), -1);
        QCOMPARE(ResultListAccessible::childOf(list.model()->index(rows - 1, columns - 1)), -1);
    }

    void theViewKeepsNextToNothingPerRow()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the C library's own allocator is not the one in use");
#else
        constexpr qint64 rows = 2'000'000;
        keepFreedHeapMemory();
        ResultList list(nullptr);
        list.addColumnHeader(QStringLiteral("a"));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const qint64 before = residentBytes();
        // The rows are added while the list is hidden and measured before it is shown, so that the
        // cost of the rows themselves is in held and not in the difference checked below.
        list.setVisible(false);
        for (qint64 row = 0; row < rows; ++row)
            list.addListItem();
        QCoreApplication::processEvents();
        const qint64 held = residentBytes();
        list.setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCoreApplication::processEvents();
        const qint64 shown = residentBytes();
        list.clearListItems();
        QCoreApplication::processEvents();
        // Pages that a background release has not yet returned would still count as resident, so
        // the reading waits for it to finish and for what is left to be handed back.
        QTRY_COMPARE(backgroundReleasesRunning(), 0);
        handBackFreedMemory();
        const qint64 cleared = residentBytes();

        const QString figures = QStringLiteral("before %1 MB, held %2 MB, shown %3 MB, "
                                               "cleared %4 MB")
                                    .arg(before >> 20)
                                    .arg(held >> 20)
                                    .arg(shown >> 20)
                                    .arg(cleared >> 20);
        // For 2,000,000 rows the limits are 20,000,000 bytes more after showing, 10 a row, and
        // 4,000,000 bytes left after clearing, 2 a row.
        QVERIFY2(before > 0 && shown - held < 10 * rows, qPrintable(figures));
        QVERIFY2(cleared - before < 2 * rows, qPrintable(figures));
#endif
    }

    void clearingALargeListHandsItsMemoryBack()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the C library's own allocator is not the one in use");
#else
        // Freed memory at the heap's top goes back on its own; in a window that has run for a
        // while, later allocations sit above the list's, so only handing it back returns it.
        keepFreedHeapMemory();
        ResultList list(nullptr);
        for (const char* header : {"a", "b", "c", "d"})
            list.addColumnHeader(QString::fromLatin1(header));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        // 20,000 lines of four cells with 1,000 letters each make 80,000,000 characters.
        const QString text(1000, u'x');
        const qint64 before = residentBytes();
        for (int row = 0; row < 20'000; ++row) {
            const qint32 line = list.addListItem();
            list.setItemText(line, text);
            for (qint32 position = 1; position < 4; ++position)
                list.setSubItem(line, position, text);
        }
        QCoreApplication::processEvents();
        const qint64 filled = residentBytes();
        list.clearListItems();
        QCoreApplication::processEvents();
        // A large list's pages go back on a thread of their own.
        QTRY_COMPARE(backgroundReleasesRunning(), 0);
        const qint64 cleared = residentBytes();

        const QString figures = QStringLiteral("before %1 MB, filled %2 MB, cleared %3 MB")
                                    .arg(before >> 20)
                                    .arg(filled >> 20)
                                    .arg(cleared >> 20);
        // Makes sure that the fill really used memory; cells that all shared the one string above
        // would stay far below this floor, and the check after it would prove little.
        QVERIFY2(before > 0 && filled - before > 60'000'000, qPrintable(figures));
        // Measured against the growth and not as a fixed size: if the fill added 80 MB, less than
        // 20 MB of it may remain.
        QVERIFY2(cleared - before < (filled - before) / 4, qPrintable(figures));
#endif
    }
};

QTEST_MAIN(ResultListTest)
#include "tst_result_list.moc"
