#include "ui/query/ResultList.h"
#include "ui/query/SystemPages.h"

#include "ResidentMemory.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

namespace {

QString shown(const ResultList& list, int row, int column)
{
    return list.model()->data(list.model()->index(row, column), Qt::DisplayRole).toString();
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

        list.setVisible(false);
        for (int i = 1; i <= 1000; ++i)
            list.setItemText(list.addListItem(), QString::number(i));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.rowCount(), 1);

        list.setVisible(true);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.last().at(1).toInt(), 1);
        QCOMPARE(inserted.last().at(2).toInt(), 1000);
        QCOMPARE(model.rowCount(), 1001);
        QCOMPARE(model.index(1000, 0).data().toString(), QStringLiteral("1000"));

        // Shown again, the list announces each new row as it comes.
        list.addListItem();
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(model.rowCount(), 1002);
    }

    void aLongCellShowsItsStartAndCopiesWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin-1 megabyte") << QString(1 << 20, u'ÿ');
        QTest::newRow("UTF-16 megabyte") << QStringLiteral("字").repeated(1 << 20);
        QTest::newRow("short") << QStringLiteral("é🦀");
    }
    void aLongCellShowsItsStartAndCopiesWhole()
    {
        QFETCH(QString, text);
        ResultList list(nullptr);
        list.addColumnHeader(QStringLiteral("a"));
        list.addColumnHeader(QStringLiteral("b"));
        list.show();
        const qint32 line = list.addListItem();
        list.setItemText(line, QStringLiteral("x"));
        list.setSubItem(line, 1, text);
        QCOMPARE(shown(list, line, 1), text.left(1024));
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
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 list.setSubItem(line, 2, QStringLiteral("none")));
        list.setSubItem(line, 1, QStringLiteral("b1"));
        QCOMPARE(shown(list, line, 1), QStringLiteral("b1"));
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
        QVERIFY2(before > 0 && filled - before > 60'000'000, qPrintable(figures));
        QVERIFY2(cleared - before < (filled - before) / 4, qPrintable(figures));
#endif
    }
};

QTEST_MAIN(ResultListTest)
#include "tst_result_list.moc"
