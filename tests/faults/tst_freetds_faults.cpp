/*
 * Signs in to local ports that refuse, hang up or stay silent, and checks that the driver's reason
 * is shown while the password is not. The program has two roles: main runs the tests when the port
 * variable is empty, and otherwise makes one sign-in and prints its message. The silent-server
 * test starts the second role as a child process and searches its output. In the other sign-in
 * test the sign-in must go first, because the run and the direct Open use the connection string it
 * leaves behind.
 */
#include "Listener.h"
#include "LoginDialog.h"
#include "Loopback.h"
#include "QueryWindow.h"
#include "Secret.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/query/MainForm.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <memory>

using namespace QueryWindow;

namespace {

// Set for the child process alone; its value is the port that main signs in to.
const char* const signInPort = "FAULTS_SIGN_IN_PORT";

Modal::Message signIn(quint16 port)
{
    return LoginDialog::signIn(QStringLiteral("127.0.0.1,%1").arg(port), QStringLiteral("master"),
                               QStringLiteral("sa"), Secret::password);
}

} // namespace

// FreeTDS, the driver real connections go through, as far as it can be reached without a
// SQL Server: its failures are shown in its own words, which do not echo the password.
class FreeTdsFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    void failedSignInsKeepThePasswordOut_data()
    {
        QTest::addColumn<bool>("hangsUp");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing listens") << false << "Unable to connect: Adaptive Server";
        QTest::newRow("the server hangs up") << true << "Adaptive Server connection failed";
    }
    void failedSignInsKeepThePasswordOut()
    {
        QFETCH(bool, hangsUp);
        QFETCH(QString, reason);
        const Listener closed(Listener::Mode::Closed);
        // Null in the refusing row, so the port below is taken from it only when hangsUp is true.
        // Port 0 lets the system pick a free one.
        const auto hangingUp = hangsUp ? std::make_unique<TcpRecorder>(0) : nullptr;
        Secret::CapturedOutput output;
        const Modal::Message message = signIn(hangsUp ? hangingUp->port() : closed.port());
        const Modal::Message run = QueryWindow::run(QStringLiteral("SELECT 1"));
        // The password checks come before the reason checks, because those print the whole message
        // when they fail.
        QVERIFY(!Secret::isIn(output.finish()));
        QVERIFY(!Secret::isIn(message.text));
        QVERIFY(!Secret::isIn(run.text));
        QVERIFY2(message.text.contains(reason), qPrintable(message.text));
        QVERIFY2(run.text.contains(reason), qPrintable(run.text));

        // The failure texts themselves, of the string the sign-in left on the connection.
        try {
            Module1::cnSQL().Open();
            QFAIL("the connection opened");
        } catch (const db::Error& error) {
            QVERIFY(!Secret::isIn(QString::fromStdString(error.what())));
            QVERIFY(!Secret::isIn(error.description()));
        }
    }

    // The sign-in runs in a child copy of this program, which is ended if it never returns.
    void aServerThatNeverAnswersFailsTheSignInWithinTheLoginTimeout()
    {
        const Listener silent(Listener::Mode::Silent);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(signInPort), QString::number(silent.port()));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        // Ten seconds beyond the login timeout leave the child room to start and to end.
        const bool finished = child.waitForFinished(
            int(std::chrono::milliseconds(db::Connection::loginTimeout + std::chrono::seconds(10))
                    .count()));
        if (!finished) {
            child.kill();
            // Waits for the killed child to be gone, so that its output is complete and the
            // QProcess is not destroyed while running.
            child.waitForFinished();
        }
        const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
        // Searched before the test fails on finished, so a child that hung is checked for the
        // password too.
        QVERIFY(!Secret::isIn(output));
        QVERIFY(finished);
        QVERIFY2(output.contains("Failed to connect to SQL server."), output.constData());
    }

    void theProcessDoesNotCarryIt() { QVERIFY(!Secret::inThisProcess()); }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QByteArray port = qgetenv(signInPort);
    if (port.isEmpty()) {
        FreeTdsFaultsTest test;
        return QTest::qExec(&test, argc, argv);
    }
    form().show();
    // The exit code is 0 whatever the sign-in did; the parent judges by this text.
    std::fputs(qPrintable(signIn(port.toUShort()).text), stdout);
    return 0;
}

#include "tst_freetds_faults.moc"
