#include "ui/query/ResultList.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QTest>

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
};

QTEST_MAIN(ResultListTest)
#include "tst_result_list.moc"
