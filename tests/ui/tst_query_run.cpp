/*
 * Runs statements through the query window against the test server, then checks the list, the
 * message and the clipboard. The tests share one form and the connection object of Module1, so
 * what one test leaves there meets the next, and a test that needs an earlier result makes it
 * itself. The expected text of a failure comes from executing the same statement on a separate
 * connection.
 */
#include "FillYield.h"
#include "Modal.h"
#include "QueryWindow.h"
#include "ResidentMemory.h"
#include "TestServer.h"
#include "app/Forms.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/common/Failure.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

using QueryWindow::expectAtRest;
using QueryWindow::form;
using QueryWindow::headers;
using QueryWindow::list;
using QueryWindow::run;
using QueryWindow::statementBox;

// A line as the list shows it.
QStringList line(int row)
{
    // Reads by display role, so the cells are the text a view gets; a NULL field comes out as an
    // empty string.
    QStringList cells;
    for (int i = 0; i < list().model()->columnCount(); ++i)
        cells << list().model()->data(list().model()->index(row, i), Qt::DisplayRole).toString();
    return cells;
}

QString executeFailure(const QString& statement)
{
    // A connection of its own leaves the window's untouched. Open stays outside the try, so
    // failing to reach the server is not taken for a failed statement.
    db::Connection probe;
    probe.setConnectionString(TestServer::connectionString());
    probe.Open();
    try {
        probe.Execute(statement);
    } catch (...) {
        return failureMessage(QStringLiteral("Failed to execute SQL query."), currentFailure());
    }
    // A caller that expects a failure message finds this text unequal to it, so an unexpected
    // success fails the test.
    return QStringLiteral("<executed>");
}

} // namespace

class QueryRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Module1::cnSQL().setConnectionString(TestServer::connectionString());
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    void aResultShowsOneColumnPerFieldAndOneLinePerRow()
    {
        // Two columns are called a, so the headers have to be taken by position and not looked up
        // by name.
        const Modal::Message message = run(QStringLiteral(
            "SELECT NULL::int AS n, 'Grüße 漢字 🦀' AS a, 2 AS a, NULL AS \"?\" "
            "UNION ALL SELECT 1, NULL, NULL, 'x'"));
        QVERIFY(!message.shown);
        QCOMPARE(headers(), QStringList({"n", "a", "a", "?"}));
        QCOMPARE(list().model()->rowCount(), 2);
        QCOMPARE(line(0), QStringList({"", "Grüße 漢字 🦀", "2", ""}));
        QCOMPARE(line(1), QStringList({"1", "", "", "x"}));
        expectAtRest();
    }

    void aResultWithoutRowsKeepsItsHeaders()
    {
        run(QStringLiteral("SELECT 1 AS one, 2 AS two WHERE false"));
        QCOMPARE(headers(), QStringList({"one", "two"}));
        QCOMPARE(list().model()->rowCount(), 0);
        expectAtRest();
    }

    void fewerColumnsLeaveNoneOfTheOldOnesBehind()
    {
        run(QStringLiteral("SELECT 1 AS a, 2 AS b, 3 AS c"));
        run(QStringLiteral("SELECT 'only' AS d"));
        QCOMPARE(headers(), QStringList({"d"}));
        QCOMPARE(line(0), QStringList({"only"}));
    }

    void aStatementWithoutRowsEmptiesTheList()
    {
        // Gives the list a column and a line to lose; on an empty list the zero counts below would
        // hold anyway.
        run(QStringLiteral("SELECT 1 AS a"));
        const Modal::Message message =
            run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS scratch (a int)"));
        QVERIFY(!message.shown);
        QCOMPARE(list().model()->columnCount(), 0);
        QCOMPARE(list().model()->rowCount(), 0);
        expectAtRest();
    }

    void aFailedStatementKeepsThePreviousResult()
    {
        run(QStringLiteral("SELECT 'kept' AS k"));
        const QString statement = QStringLiteral("SELECT * FROM no_such_table");
        const Modal::Message message = run(statement);
        QCOMPARE(message.icon, int(QMessageBox::Critical));
        QCOMPARE(message.title, QStringLiteral("Sarvelo"));
        // The table name is checked as well, to make sure that the text carries the server's
        // reason and not just the common first sentence.
        QCOMPARE(message.text, executeFailure(statement));
        QVERIFY(message.text.contains(QStringLiteral("no_such_table")));
        QCOMPARE(headers(), QStringList({"k"}));
        QCOMPARE(line(0), QStringList({"kept"}));
        expectAtRest();
        // The run after it works: nothing was left open.
        QVERIFY(!run(QStringLiteral("SELECT 1")).shown);
    }

    // psqlODBC reads the whole result inside Execute and frees it when its last row fails; the
    // run hands what was freed back to the system on that way out as well.
    void aFailedExecuteHandsTheFreedHeapBack()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the C library's own allocator is not the one in use");
#elif defined(Q_OS_WIN)
        QSKIP("under Wine the driver's heap is the host's C library's, out of the program's reach");
#else
        keepFreedHeapMemory();
        // A small run first, so that one-time costs are already in the baseline.
        run(QStringLiteral("SELECT 1"));
        const qint64 before = residentBytes();
        // The divisor is -1 at i = 999,999 and 0 only at i = 1,000,000, the last row; by then pad
        // alone comes to 200,000,000 characters.
        const Modal::Message message =
            run(QStringLiteral("SELECT i, repeat('x', 200) AS pad, 1 / (i - 1000000) AS q "
                               "FROM generate_series(1, 1000000) AS i"));
        const qint64 after = residentBytes();
        QVERIFY2(message.text.startsWith(QStringLiteral("Failed to execute SQL query.")),
                 qPrintable(message.text));
        // The limit is 33,554,432 bytes, about a sixth of the pad text, so a result left in the
        // heap goes far past it.
        QVERIFY2(
            before > 0 && after - before < (qint64(32) << 20),
            qPrintable(
                QStringLiteral("before %1 MB, after %2 MB").arg(before >> 20).arg(after >> 20)));
        expectAtRest();
#endif
    }

    void anEmptyStatementGoesToTheServerLikeAnyOther()
    {
        run(QStringLiteral("SELECT 'kept' AS k"));
        // Either answer of the driver is accepted: a message must match that of a direct Execute,
        // and without one the column k must be gone.
        const Modal::Message message = run(QString());
        QCOMPARE(Module1::cnSQL().State(), 0);
        // psqlODBC takes an empty statement as one without rows.
        if (message.shown)
            QCOMPARE(message.text, executeFailure(QString()));
        else
            QCOMPARE(list().model()->columnCount(), 0);
    }

    void commandsDuringAFillDoNotDisturbIt()
    {
        bool hiddenWhileFilling = false;
        bool hourglassWhileFilling = false;
        Modal::Message inner;
        // Runs while the fill yields. acceptMessage has to come before the click on Run, since a
        // message box waits until it is closed. The flags are overwritten at each call, so they
        // tell of the last one.
        FillYield::atEach(form(), [&] {
            hiddenWhileFilling = !list().isVisible();
            hourglassWhileFilling = form().cursor().shape() == Qt::WaitCursor;
            Modal::acceptMessage(inner);
            form().mnuFileRun_Click();
            form().mnuFileClear_Click();
            return true;
        });
        statementBox().setText(QStringLiteral("SELECT n, repeat('x', n % 50) FROM "
                                              "generate_series(1, 5000) AS n"));
        form().mnuFileRun_Click();
        QVERIFY(hiddenWhileFilling);
        QVERIFY(hourglassWhileFilling);
        // The inner Run finds the connection still open from the outer one and fails on that. The
        // inner Clear does empty the statement box, yet all 5,000 rows arrive.
        QCOMPARE(inner.text,
                 failureMessage(QStringLiteral("Failed to connect to SQL server."),
                                {db::ObjectOpen, db::Error::objectOpen().description()}));
        QCOMPARE(statementBox().text(), QString());
        QCOMPARE(list().model()->rowCount(), 5000);
        // Row 4999 holds n = 5000, and 5000 % 50 = 0 gives an empty text; row 48 holds n = 49 and
        // so 49 letters.
        QCOMPARE(line(4999), QStringList({"5000", QString(0, u'x')}));
        QCOMPARE(line(48), QStringList({"49", QString(49, u'x')}));
        expectAtRest();
    }

    void copyTakesTheSelectedLinesAsTabSeparatedText()
    {
        run(QStringLiteral("SELECT n, NULL AS gap, 'v' || n AS v FROM generate_series(1, 4) AS n"));
        list().setFocus();
        auto* selection = list().selectionModel();
        // Selected from the bottom up, yet copied from the top down: n = 1, then n = 3. The NULL
        // between leaves two tabs side by side.
        for (int row : {2, 0})
            selection->select(list().model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keySequence(&list(), QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\t\tv1\n3\t\tv3\n"));
    }
};

QTEST_MAIN(QueryRunTest)
#include "tst_query_run.moc"
