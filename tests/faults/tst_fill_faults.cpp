#include "FaultServer.h"
#include "QueryWindow.h"
#include "SqlServer.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace QueryWindow;

namespace {

const QString connectFailed = QStringLiteral("Failed to connect to SQL server.");
const QString executeFailed = QStringLiteral("Failed to execute SQL query.");

// How many rows from the first hold 1, 2, 3 … in their first cell, in order.
int numberedRows()
{
    int row = 0;
    while (row < rowCount() && cell(row, 0) == QString::number(row + 1))
        ++row;
    return row;
}

} // namespace

// What a fill keeps when the server fails it part-way, written once for every driver: the
// build links the server of its kind.
class FillFaultsTest : public QObject {
    Q_OBJECT

    FaultServer server;

private slots:
    void initTestCase()
    {
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    void init() { QVERIFY(server.signIn()); }

    void aFailingRowKeepsEveryRowBeforeIt_data()
    {
        QTest::addColumn<bool>("inBlocks");
        QTest::newRow("fetched in blocks") << true;
        QTest::newRow("read row by row") << false;
    }
    void aFailingRowKeepsEveryRowBeforeIt()
    {
        QFETCH(bool, inBlocks);
        run(QStringLiteral("SELECT 'p' AS p"));
        const QString columns = inBlocks ? QStringLiteral("i") : server.longText();
        const Modal::Message message =
            run(server.series(2000, columns + QStringLiteral(" AS i, 1 / (i - 1500) AS q")));

        // The failure ends the fill, which never shows a message.
        QVERIFY2(!message.shown, qPrintable(message.text));
        QCOMPARE(headers(), (QStringList{"i", "q"}));
        QCOMPARE(numberedRows(), rowCount());
        QVERIFY2(rowCount() < 1500, qPrintable(QString::number(rowCount())));
        expectAtRest();
        const QString lost = server.rowsLostBeforeAFailure(inBlocks);
        if (!lost.isEmpty())
            QEXPECT_FAIL("", qPrintable(lost), Continue);
        QCOMPARE(rowCount(), 1499);
    }

    void aServerStoppedDuringAFillKeepsTheRowsReadSoFar_data()
    {
        QTest::addColumn<bool>("inBlocks");
        QTest::newRow("fetched in blocks") << true;
        QTest::newRow("read row by row") << false;
    }
    void aServerStoppedDuringAFillKeepsTheRowsReadSoFar()
    {
        QFETCH(bool, inBlocks);
        if (!server.canStop())
            QSKIP("a SQL Server of your own is never stopped by the tests");
        constexpr int rows = 1'000'000;
        constexpr int stopAt = 2'500;
        int yields = 0;
        QTimer eachYield;
        eachYield.setInterval(0);
        connect(&eachYield, &QTimer::timeout, [&] {
            if (++yields < stopAt)
                return;
            eachYield.stop();
            server.stop();
        });
        eachYield.start();
        const QString columns = inBlocks ? QStringLiteral("i") : server.longText();
        const Modal::Message message = run(server.series(rows, columns + QStringLiteral(" AS i")));

        QVERIFY2(!message.shown, qPrintable(message.text));
        QCOMPARE(yields, stopAt);
        const int kept = rowCount();
        QVERIFY2(kept >= stopAt && kept < rows, qPrintable(QString::number(kept)));
        QCOMPARE(numberedRows(), kept);
        expectAtRest();

        // The program goes on working while the server is down.
        form().mnuFileClear_Click();
        QCOMPARE(statementBox().text(), QString());
        const Modal::Message down = run(QStringLiteral("SELECT 1 AS one"));
        QCOMPARE(down.icon, int(QMessageBox::Critical));
        QVERIFY2(down.text.startsWith(connectFailed + QStringLiteral("\r\n\r\n")),
                 qPrintable(down.text));
        QCOMPARE(rowCount(), kept);
        expectAtRest();

        // Back on its port, the server takes the next Run without a new sign-in.
        server.start();
        const Modal::Message after = run(QStringLiteral("SELECT 'back' AS b"));
        QVERIFY2(!after.shown, qPrintable(after.text));
        QCOMPARE(headers(), QStringList{"b"});
        QCOMPARE(line(0), QStringList{"back"});
        expectAtRest();
    }

    void aStatementLongerThanTheQueryTimeoutFailsAndTheNextRunWorks()
    {
        run(QStringLiteral("SELECT 'kept' AS k"));
        QElapsedTimer clock;
        clock.start();
        const Modal::Message message = run(server.slowStatement());
        const qint64 waited = clock.elapsed();

        QCOMPARE(message.icon, int(QMessageBox::Critical));
        QVERIFY2(message.text.startsWith(executeFailed + QStringLiteral("\r\n\r\n")),
                 qPrintable(message.text));
        QVERIFY2(message.text.contains(server.timeoutText()), qPrintable(message.text));
        const qint64 timeout = std::chrono::milliseconds(db::Connection::queryTimeout).count();
        QVERIFY2(waited >= timeout - 1'000 && waited < timeout + 10'000,
                 qPrintable(QString::number(waited)));
        QCOMPARE(line(0), QStringList{"kept"});
        expectAtRest();

        const Modal::Message after = run(QStringLiteral("SELECT 'again' AS a"));
        QVERIFY2(!after.shown, qPrintable(after.text));
        QCOMPARE(line(0), QStringList{"again"});
    }
};

#ifdef SARVELO_SQLSERVER_TESTS
SQLSERVER_TEST_MAIN(FillFaultsTest)
#else
QTEST_MAIN(FillFaultsTest)
#endif
#include "tst_fill_faults.moc"
