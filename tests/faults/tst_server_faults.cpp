#include "Listener.h"
#include "LoginDialog.h"
#include "LoopbackSocket.h"
#include "OwnServer.h"
#include "QueryWindow.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/common/Failure.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <thread>

using namespace QueryWindow;

namespace {

const QString connectFailed = QStringLiteral("Failed to connect to SQL server.");
const QString executeFailed = QStringLiteral("Failed to execute SQL query.");

// What the login dialog leaves behind: the connection string on the shared connection, proven
// by one open and close.
bool signIn(const OwnServer& server)
{
    try {
        Module1::cnSQL().setConnectionString(server.connectionString());
        Module1::cnSQL().Open();
        Module1::cnSQL().Close();
        return true;
    } catch (const db::Error& error) {
        qWarning("%s", error.what());
        return false;
    }
}

// The sessions the test user has open on the server.
QString sessions(OwnServer& server)
{
    return server.superuser(
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'")
            .arg(server.user()));
}

} // namespace

// The server goes away at the worst moments. psqlODBC reads rows through a server cursor, ten
// at a time, so a fill in progress still needs the server. A server stopped during a fill is in
// the fill's fault tests, which every driver runs.
class ServerFaultsTest : public QObject {
    Q_OBJECT

    OwnServer server;

private slots:
    void initTestCase()
    {
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    void init() { QVERIFY(signIn(server)); }

    void aServerStoppedWhileAStatementRunsFailsTheRunToExecute()
    {
        run(QStringLiteral("SELECT 'kept' AS k"));
        std::thread stopping([this] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            server.stop();
        });
        const Modal::Message message = run(QStringLiteral("SELECT pg_sleep(10)"));
        stopping.join();
        server.start();
        QCOMPARE(message.icon, int(QMessageBox::Critical));
        QVERIFY2(message.text.startsWith(executeFailed + QStringLiteral("\r\n\r\n")),
                 qPrintable(message.text));
        QVERIFY2(message.text.contains(QStringLiteral("server closed the connection unexpectedly")),
                 qPrintable(message.text));
        QCOMPARE(line(0), QStringList{"kept"});
        expectAtRest();
        const Modal::Message after = run(QStringLiteral("SELECT 'again' AS a"));
        QVERIFY2(!after.shown, qPrintable(after.text));
        QCOMPARE(line(0), QStringList{"again"});
    }

    void aServerStoppedBetweenSignInAndRunFailsTheRunToConnect()
    {
        run(QStringLiteral("SELECT 'kept' AS k"));
        server.stop();
        const Modal::Message message = run(QStringLiteral("SELECT 1"));
        db::Connection probe;
        probe.setConnectionString(server.connectionString());
        QString expected;
        try {
            probe.Open();
        } catch (...) {
            expected = failureMessage(connectFailed, currentFailure());
        }
        server.start();
        QCOMPARE(message.icon, int(QMessageBox::Critical));
        QVERIFY(expected.startsWith(connectFailed));
        QCOMPARE(message.text, expected);
        QCOMPARE(line(0), QStringList{"kept"});
        expectAtRest();

        const Modal::Message after = run(QStringLiteral("SELECT 'again' AS a"));
        QVERIFY2(!after.shown, qPrintable(after.text));
        QCOMPARE(line(0), QStringList{"again"});
    }

    // The sign-in runs synchronously: neither window repaints until the driver gives up, and
    // the first paint comes with the failure message.
    void aServerThatNeverAnswersFailsTheSignInWithinTheLoginTimeout()
    {
        // The server's own port on another loopback address: the driver's port stays the one
        // its process started with, which is all a driver under Wine ever sees.
        Listener silent(Listener::Mode::Silent, server.port(), LoopbackSocket::otherLoopback);
        QElapsedTimer clock;
        clock.start();
        const Modal::Message message = LoginDialog::signIn(
            QStringLiteral("127.0.0.2"), server.database(), server.user(), server.password());
        const qint64 waited = clock.elapsed();

        QCOMPARE(message.icon, int(QMessageBox::Critical));
        QVERIFY2(message.text.startsWith(connectFailed + QStringLiteral("\r\n\r\n")),
                 qPrintable(message.text));
        QVERIFY2(message.text.contains(QStringLiteral("timeout expired")),
                 qPrintable(message.text));
        const qint64 limit =
            std::chrono::milliseconds(db::Connection::loginTimeout).count() + 5'000;
        QVERIFY2(waited < limit, qPrintable(QString::number(waited)));
        QCOMPARE(Module1::cnSQL().State(), 0);
    }

    void aStatementLongerThanTheQueryTimeoutFailsToExecute()
    {
        run(QStringLiteral("SELECT 'kept' AS k"));
        Module1::cnSQL().Open();
        QCOMPARE(sessions(server), QStringLiteral("1"));
        Module1::cnSQL().Close();
        const Modal::Message message = run(QStringLiteral("SELECT pg_sleep(40)"));
        QCOMPARE(message.icon, int(QMessageBox::Critical));
        QVERIFY2(message.text.startsWith(executeFailed + QStringLiteral("\r\n\r\n")),
                 qPrintable(message.text));
        QVERIFY2(
            message.text.contains(QStringLiteral("canceling statement due to statement timeout")),
            qPrintable(message.text));
        QCOMPARE(line(0), QStringList{"kept"});
        expectAtRest();
        QTRY_COMPARE(sessions(server), QStringLiteral("0"));
    }
};

QTEST_MAIN(ServerFaultsTest)
#include "tst_server_faults.moc"
