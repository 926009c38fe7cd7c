#include "ChildMemory.h"
#include "FaultServer.h"
#include "FillChild.h"
#include "FillYield.h"
#include "HeldCall.h"
#include "QueryWindow.h"
#include "SqlServer.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace QueryWindow;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// A window that waits for the server goes three seconds and more without answering, and a
// process that waits for a slow fetch before it ends takes six. Under Wine one wineserver serves
// every program of the test run; while the other test programs ran, it has held an answering
// window for 0.8 s, and a child's end, the timer that asked for it included, for 2.1 s.
#ifdef Q_OS_WIN
constexpr qint64 longestUnansweredMs = 2'000;
constexpr qint64 longestEndMs = 3'000;
#else
constexpr qint64 longestUnansweredMs = 500;
constexpr qint64 longestEndMs = 1'000;
#endif

const QString connectFailed = QStringLiteral("Failed to connect to SQL server.");
const QString executeFailed = QStringLiteral("Failed to execute SQL query.");

// Every case twice: with columns the driver fetches in blocks, and with one it reads a row at a
// time.
void addReadingModes()
{
    QTest::addColumn<bool>("inBlocks");
    QTest::newRow("fetched in blocks") << true;
    QTest::newRow("read row by row") << false;
}

// How many rows from the first hold 1, 2, 3 … in their first cell, in order.
int numberedRows()
{
    int row = 0;
    while (row < rowCount() && cell(row, 0) == QString::number(row + 1))
        ++row;
    return row;
}

// A child whose fill ran out of memory: every row it kept is whole and in order, it said once
// how many it kept, the window came to rest, the next run showed its one row, and Exit ended
// the process.
void expectCutShort(const FillChild::Outcome& outcome)
{
    QCOMPARE(outcome.status, QProcess::NormalExit);
    QCOMPARE(outcome.code, 0);
    const qint64 rows = outcome.figure("rows");
    QCOMPARE(outcome.figure("numbered"), rows);
    QCOMPARE(outcome.figure("message"), 1);
    QCOMPARE(outcome.figure("icon"), int(QMessageBox::Warning));
    const QByteArray text = "text Not enough memory for the whole result.\n\nThe list shows only "
                            "its first " +
                            QByteArray::number(rows) + (rows == 1 ? " row.\n" : " rows.\n");
    QVERIFY2(outcome.output.contains(text), outcome.output.constData());
    QCOMPARE(outcome.figure("at-rest"), 1);
    QVERIFY2(outcome.figure("next-message") == 0, outcome.output.constData());
    QCOMPARE(outcome.figure("next-rows"), 1);
    QCOMPARE(outcome.figure("next-one"), 1);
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

    void aFailingRowKeepsEveryRowBeforeIt_data() { addReadingModes(); }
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

    void aServerStoppedDuringAFillKeepsTheRowsReadSoFar_data() { addReadingModes(); }
    void aServerStoppedDuringAFillKeepsTheRowsReadSoFar()
    {
        QFETCH(bool, inBlocks);
        if (!server.canStop())
            QSKIP("a SQL Server of your own is never stopped by the tests");
        // The rows after the quick ones come so slowly that the server cannot have sent them
        // all, whatever the connection buffers and the fill reads ahead, before it is stopped
        // at the fill's first yield after stopAt rows.
        constexpr int rows = 1'000'000;
        constexpr int quickRows = 100'000;
        constexpr int stopAt = 2'500;
        bool stopped = false;
        FillYield::atEach(form(), [&] {
            // The list is hidden from the fill's start: an earlier list's rows do not count.
            if (cell(stopAt - 1, 0).isEmpty())
                return false;
            server.stop();
            stopped = true;
            return true;
        });
        const QString columns = inBlocks ? QStringLiteral("i") : server.longText();
        const Modal::Message message =
            run(server.seriesSlowingAfter(rows, quickRows, columns + QStringLiteral(" AS i")));

        QVERIFY2(!message.shown, qPrintable(message.text));
        QVERIFY(stopped);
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

    // Rows that come a tenth of a second apart: the window answers all the while, and the
    // commands work as between two rows.
    void aTricklingServerLeavesTheWindowAnswering_data() { addReadingModes(); }
    void aTricklingServerLeavesTheWindowAnswering()
    {
        QFETCH(bool, inBlocks);
        constexpr int rows = 40;
        QElapsedTimer clock;
        qint64 last = -1;
        qint64 longest = 0;
        bool commandsTried = false;
        QString boxAfterClear = QStringLiteral("not cleared");
        Modal::Message message;
        Modal::Message second;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        connect(&tick, &QTimer::timeout, [&] {
            if (!clock.isValid())
                clock.start(); // the run's first turn of the event loop
            const qint64 now = clock.elapsed();
            if (last >= 0)
                longest = qMax(longest, now - last);
            last = now;
            if (commandsTried || now < 1'500)
                return;
            commandsTried = true;
            form().mnuFileClear_Click();
            boxAfterClear = statementBox().text();
            // The second run's message is this one's, and any message of the first run after
            // it the first run's.
            Modal::disarm();
            Modal::acceptMessage(second);
            form().mnuFileRun_Click();
            Modal::acceptMessage(message);
        });
        tick.start();
        statementBox().setText(server.trickle(rows, inBlocks));
        Modal::acceptMessage(message);
        form().mnuFileRun_Click();
        Modal::disarm();
        tick.stop();

        QVERIFY2(!message.shown, qPrintable(message.text));
        QCOMPARE(rowCount(), rows);
        QCOMPARE(numberedRows(), rows);
        expectAtRest();
        QVERIFY(commandsTried);
        QCOMPARE(boxAfterClear, QString());
        QVERIFY2(second.text.startsWith(connectFailed + QStringLiteral("\r\n\r\n")),
                 qPrintable(second.text));
        QVERIFY2(longest < longestUnansweredMs,
                 qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));
    }

    void exitOrTheCloseBoxDuringASlowFetchEndsTheProcessAtOnce_data()
    {
        QTest::addColumn<FillChild::Mode>("mode");
        QTest::addColumn<bool>("inBlocks");
        QTest::newRow("Exit, fetched in blocks") << FillChild::Mode::ExitWhileWaiting << true;
        QTest::newRow("Exit, read row by row") << FillChild::Mode::ExitWhileWaiting << false;
        QTest::newRow("close box, fetched in blocks") << FillChild::Mode::CloseWhileWaiting << true;
        QTest::newRow("close box, read row by row") << FillChild::Mode::CloseWhileWaiting << false;
    }
    void exitOrTheCloseBoxDuringASlowFetchEndsTheProcessAtOnce()
    {
        QFETCH(FillChild::Mode, mode);
        QFETCH(bool, inBlocks);
        const FillChild::Outcome outcome =
            FillChild::run(mode, FaultServer::trickle(200, inBlocks));
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QCOMPARE(outcome.code, 0);
        QVERIFY2(!outcome.output.contains("resumed"), outcome.output.constData());
        QVERIFY2(outcome.endMilliseconds >= 0 && outcome.endMilliseconds < longestEndMs,
                 qPrintable(QStringLiteral("the process ended %1 ms after it was asked to")
                                .arg(outcome.endMilliseconds)));
    }

    void aHeldRunLeavesTheWindowAnsweringAndAnEndAskedForEndsTheProcessAtOnce_data()
    {
        QTest::addColumn<FillChild::Mode>("mode");
        QTest::newRow("close box") << FillChild::Mode::CloseBoxWhileHeld;
        QTest::newRow("close posted to the window") << FillChild::Mode::PostedCloseWhileHeld;
        QTest::newRow("end of the session") << FillChild::Mode::SessionEndWhileHeld;
    }
    // Nothing but the end of the process could end the wait; a Quit that only ended the event
    // loops once left the window thread turning at full speed until the call returned.
    void aHeldRunLeavesTheWindowAnsweringAndAnEndAskedForEndsTheProcessAtOnce()
    {
        QFETCH(FillChild::Mode, mode);
#ifndef Q_OS_WIN
        if (mode != FillChild::Mode::SessionEndWhileHeld)
            QSKIP("The tests' windows here are offscreen: the close box under X11 is "
                  "ui_held_input's, "
                  "on a display openbox frames, and a posted WM_CLOSE is Windows's own");
#endif
        const FillChild::Outcome outcome = FillChild::run(mode, server.heldStatement(20));
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QCOMPARE(outcome.code, 0);
#ifdef Q_OS_WIN
        QVERIFY2(outcome.output.contains("answers"), outcome.output.constData());
#endif
        QVERIFY2(!outcome.output.contains("resumed"), outcome.output.constData());
        QVERIFY2(outcome.endMilliseconds >= 0 && outcome.endMilliseconds < longestEndMs,
                 qPrintable(QStringLiteral("the process ended %1 ms after it was asked to")
                                .arg(outcome.endMilliseconds)));
    }

    void longCellsTakeLittleMoreMemoryThanTheListKeeps_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("characters");
        QTest::addColumn<bool>("inBlocks");
        QTest::newRow("300 of 1,000,000 characters, in blocks") << 300 << 1'000'000 << true;
        QTest::newRow("300 of 1,000,000 characters, row by row") << 300 << 1'000'000 << false;
        QTest::newRow("30,000 of 1,000 characters, in blocks") << 30'000 << 1'000 << true;
    }
    void longCellsTakeLittleMoreMemoryThanTheListKeeps()
    {
        QFETCH(int, rows);
        QFETCH(int, characters);
        QFETCH(bool, inBlocks);
        if (sanitized)
            QSKIP("a sanitizer's own memory hides the program's");
        if (const QString why = ChildMemory::whyNoPeak(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (inBlocks && !FaultServer::boundCellsHold(characters))
            QSKIP("the driver fetches no cell that long in blocks");
        const FillChild::Outcome outcome = FillChild::run(
            FillChild::Mode::Peak, FaultServer::longCells(rows, characters, inBlocks));
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QCOMPARE(outcome.code, 0);
        QCOMPARE(outcome.figure("message"), 0);
        QCOMPARE(outcome.figure("rows"), rows);
        QCOMPARE(outcome.figure("numbered"), rows);
        // Far from the bench's target, near enough to catch a read-ahead that keeps blocks of
        // long values, or every value twice.
        const qint64 peak = outcome.figure("peak");
        const qint64 kept = outcome.figure("kept");
        QVERIFY2(
            peak <= kept * 3 / 2 + (qint64(128) << 20),
            qPrintable(QStringLiteral("peak %1 MB, kept %2 MB").arg(peak >> 20).arg(kept >> 20)));
    }

    // The worker runs out of memory turning the last row's value into text: the rows before
    // stay, the fill ends, the user is told, and the process lives on.
    void runningOutOfMemoryWhileReadingKeepsTheRowsBefore_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("199 before it") << 200;
        QTest::newRow("one before it") << 2;
    }
    void runningOutOfMemoryWhileReadingKeepsTheRowsBefore()
    {
        QFETCH(int, rows);
        if (sanitized)
            QSKIP("a sanitizer needs more address space than it leaves the program");
        if (const QString why = ChildMemory::whyNoLimit(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const FillChild::Outcome outcome =
            FillChild::run(FillChild::Mode::OutOfMemory, FaultServer::hugeLastValue(rows));
        expectCutShort(outcome);
        QCOMPARE(outcome.figure("rows"), rows - 1);
    }

    // Qt's raster engine hands parts of a large fill to its thread pool and waits for each: with
    // no room left for a new thread, a window that had to start one would wait for good.
    void paintingNeedsNoNewThreadWhenMemoryRunsOut()
    {
        if (sanitized)
            QSKIP("a sanitizer needs more address space than it leaves the program");
        if (const QString why = ChildMemory::whyNoLimit(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const FillChild::Outcome outcome =
            FillChild::run(FillChild::Mode::PaintWithNoRoomForAThread, QString());
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QCOMPARE(outcome.code, 0);
        QCOMPARE(outcome.figure("painted"), 1);
    }

    // More rows than memory holds, whether the driver holds the whole result or a few rows at a
    // time: the list keeps the rows read so far, the window answers throughout, the user is
    // told once, and the next run and Exit work as ever.
    void aResultLargerThanMemoryKeepsTheRowsSoFarAndSaysSo_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("spareBytes");
        for (const FaultServer::ReadingMode& mode : FaultServer::readingModes()) {
            for (const qint64 spareMegabytes : {256, 640}) {
                const qint64 spare = spareMegabytes << 20;
                // Where the driver holds the result, it must have room for its copy, some 200
                // bytes of address space a row, and the list none for all of it at 240.
                const int rows = mode.driverHoldsResult ? int(spare / 420) : 5'000'000;
                QTest::addRow("%s, %lld MB to spare", mode.name, spareMegabytes)
                    << mode.connectionOptions << rows << spare;
            }
        }
    }
    void aResultLargerThanMemoryKeepsTheRowsSoFarAndSaysSo()
    {
        QFETCH(QString, options);
        QFETCH(int, rows);
        QFETCH(qint64, spareBytes);
        if (sanitized)
            QSKIP("a sanitizer needs more address space than it leaves the program");
        if (const QString why = ChildMemory::whyNoLimit(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const FillChild::Outcome outcome =
            FillChild::run(FillChild::Mode::OutOfMemory, FaultServer::longCells(rows, 200, true),
                           {spareBytes, options});
        expectCutShort(outcome);
        const qint64 kept = outcome.figure("rows");
        QVERIFY2(kept > 1000 && kept < rows, outcome.output.constData());
        QVERIFY2(outcome.figure("longest-gap") < longestUnansweredMs,
                 qPrintable(QStringLiteral("the window did not answer for %1 ms")
                                .arg(outcome.figure("longest-gap"))));
        // The cleared list's memory went back to the system.
        const qint64 full = outcome.figure("full");
        const qint64 after = outcome.figure("after");
        QVERIFY2(after < full / 4,
                 qPrintable(QStringLiteral("%1 MB of the list's %2 MB kept after the next run")
                                .arg(after >> 20)
                                .arg(full >> 20)));
    }

    // The server holds the sign-in or the execute: the window answers all the while, shows the
    // wait pointer and repaints what a resize changed, and the run then shows the result as any
    // other.
    void aCallTheServerHoldsLeavesTheWindowAnswering_data()
    {
        QTest::addColumn<bool>("atSignIn");
        QTest::newRow("sign-in") << true;
        QTest::newRow("execute") << false;
    }
    void aCallTheServerHoldsLeavesTheWindowAnswering()
    {
        QFETCH(bool, atSignIn);
        constexpr int seconds = 3;
        const QString heldSignIn = FaultServer::heldSignIn(seconds);
        if (atSignIn && heldSignIn.isEmpty())
            QSKIP("the driver cannot be told to hold its sign-in");
        if (atSignIn)
            Module1::cnSQL().setConnectionString(heldSignIn);
        const QSize size = form().size();
        HeldCall held(form(), 1'000);
        const Modal::Message message =
            run(atSignIn ? QStringLiteral("SELECT 1 AS n") : server.heldStatement(seconds));
        const QString fault = held.finish();
        form().resize(size);

        QVERIFY2(!message.shown, qPrintable(message.text));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(
            held.longestGapMs() < longestUnansweredMs,
            qPrintable(
                QStringLiteral("the window did not answer for %1 ms").arg(held.longestGapMs())));
        QCOMPARE(headers(), QStringList{"n"});
        QCOMPARE(line(0), QStringList{"1"});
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

int main(int argc, char** argv)
{
    int status = 0;
    if (FillChild::runIfChild(argc, argv, status))
        return status;
#ifdef SARVELO_SQLSERVER_TESTS
    if (SqlServer::reportMissing())
        return SqlServer::skipped;
#endif
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    FillFaultsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fill_faults.moc"
