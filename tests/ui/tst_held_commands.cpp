/*
 * Checks that commands pressed through accessibility while the server holds a run take effect only
 * after the held call has returned. Each held-run test puts a pg_sleep statement in the query box,
 * arms single-shot timers and then calls mnuFileRun_Click, whose wait lets those timers fire. The
 * timers start the press and record what holds meanwhile, and the checks follow once the run is
 * back. The display and the bus are started in main before the application exists, and a failure
 * there reaches the tests through setUpProblem.
 */
#include "AccessibilityBus.h"
#include "FramedScreen.h"
#include "Modal.h"
#include "TestServer.h"
#include "app/Forms.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/common/Failure.h"
#include "ui/common/MessageBox.h"
#include "ui/query/MainForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <thread>

namespace {

// Points at a local of main and stays null when set-up failed. The tests may use it unchecked
// because initTestCase then fails, and Qt Test runs no test function after that.
AccessibilityBus* bus = nullptr;
QString setUpProblem;

QLineEdit& statementBox()
{
    return *Forms::mainForm().findChild<QLineEdit*>(QStringLiteral("txtQuery"));
}

// The other sessions of this process on the server, counted from a connection of its own:
// libpq names every session of the process after it (see main).
QString otherSessions()
{
    db::Connection counting;
    counting.setConnectionString(TestServer::connectionString());
    counting.Open();
    // The query leaves out its own backend, so one run in progress gives "1" and a second open
    // session would give "2".
    const QString count =
        counting
            .Execute(QStringLiteral("SELECT count(*)::text FROM pg_stat_activity "
                                    "WHERE application_name = current_setting('application_name') "
                                    "AND pid <> pg_backend_pid()"))
            ->Fields()
            .Item(0)
            .Value()
            .toString();
    counting.Close();
    return count;
}

} // namespace

// Commands sent as a screen reader sends them, through the accessibility bus: they reach the
// program as calls, not as input a held window thread would keep back.
class HeldCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(setUpProblem.isEmpty(), qPrintable(setUpProblem));
        Module1::cnSQL().setConnectionString(TestServer::connectionString());
        MainForm& form = Forms::mainForm();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString offered = AccessibilityBus::waitUntilOffered(QStringLiteral("push button"),
                                                                   QStringLiteral("Run SQL Query"));
        QVERIFY2(offered.isEmpty(), qPrintable(offered));
    }

    void clearQueryDuringAHeldRunClearsOnceTheCallHasReturned_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("toolbar button")
            << QStringLiteral("push button") << QStringLiteral("Clear Query");
        QTest::newRow("menu item") << QStringLiteral("menu item") << QStringLiteral("Clear Query");
    }
    void clearQueryDuringAHeldRunClearsOnceTheCallHasReturned()
    {
        QFETCH(QString, role);
        QFETCH(QString, name);
        // The sleep sets the timetable: press at 0.5 s, look at 2 s, release at 3 s. Keep both
        // delays below it, since the timers' lambdas refer to locals of this function.
        const QString statement = QStringLiteral("SELECT COUNT(*) AS n FROM pg_sleep(3)");
        statementBox().setText(statement);
        QProcess reader;
        QString duringHold;
        QTimer::singleShot(500, [&] { bus->startPress(reader, role, name); });
        QTimer::singleShot(2'000, [&] {
            // An unanswered press leaves the box unchanged too, so it is recorded as a different
            // text and fails the comparison below.
            duringHold = reader.state() == QProcess::NotRunning
                             ? statementBox().text()
                             : QStringLiteral("<the press had no answer yet>");
        });
        Forms::mainForm().mnuFileRun_Click();

        QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
        QCOMPARE(reader.exitCode(), 0);
        QCOMPARE(duringHold, statement);
        QTRY_COMPARE(statementBox().text(), QString());
    }

    // The second run comes once the first's call has returned, between two rows of its fill, as
    // a held click on Run would: it finds the connection still open.
    void runQueryDuringAHeldRunRunsOnceTheCallHasReturned()
    {
        statementBox().setText(QStringLiteral("SELECT COUNT(*) AS n FROM pg_sleep(3)"));
        QProcess reader;
        QString sessionsDuringHold;
        std::thread counter;
        QTimer::singleShot(500, [&] {
            bus->startPress(reader, QStringLiteral("push button"), QStringLiteral("Run SQL Query"));
        });
        QTimer::singleShot(1'500, [&] {
            // Counted on a thread of its own, so that opening a connection and querying don't
            // block the window thread. An exception leaving the thread would end the process, so
            // its description becomes the result instead.
            counter = std::thread([&] {
                try {
                    sessionsDuringHold = otherSessions();
                } catch (const db::Error& error) {
                    sessionsDuringHold = error.description();
                }
            });
        });
        // Starts true, so the check below passes only if a message came up and no override cursor
        // was set at the last one.
        bool waitPointerAtMessage = true;
        setBeforeEachMessage(
            [&](const QString&) { waitPointerAtMessage = QApplication::overrideCursor(); });
        Modal::Message second;
        Modal::acceptMessage(second);
        Forms::mainForm().mnuFileRun_Click();
        Modal::disarm();
        // The hook refers to a local, so it is removed before the function can return.
        setBeforeEachMessage({});
        // Joined before sessionsDuringHold is read. The thread is not joinable if its timer never
        // fired.
        if (counter.joinable())
            counter.join();
        reader.waitForFinished();

        QCOMPARE(reader.exitCode(), 0);
        QCOMPARE(sessionsDuringHold, QStringLiteral("1"));
        QVERIFY(second.shown);
        QCOMPARE(second.text,
                 failureMessage(QStringLiteral("Failed to connect to SQL server."),
                                {db::ObjectOpen, db::Error::objectOpen().description()}));
        QVERIFY2(!waitPointerAtMessage, "the second run began inside the first's wait");
        QCOMPARE(Module1::cnSQL().State(), 0);
    }
};

int main(int argc, char** argv)
{
    // The other test programs sign in as the same user meanwhile.
    qputenv("PGAPPNAME",
            "ui_held_commands " + QByteArray::number(QCoreApplication::applicationPid()));
    FramedScreen framed;
    AccessibilityBus accessibility;
    setUpProblem = framed.start();
    // The bus is started only once the screen is up.
    if (setUpProblem.isEmpty())
        setUpProblem = accessibility.start();
    if (setUpProblem.isEmpty()) {
        bus = &accessibility;
        framed.useForApplication();
        accessibility.useForApplication();
    }
    QApplication application(argc, argv);
    HeldCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_held_commands.moc"
