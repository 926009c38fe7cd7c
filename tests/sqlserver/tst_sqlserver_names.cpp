/*
 * Writes a freetds.conf section, signs in by the section's name and checks whether the certificate
 * settings let the session through. A relay stands between the program and the server, and its
 * capture shows whether anything followed the TLS handshake and whether a readable text crossed.
 * Two further tests cover a section without a host and a plain address that has to bypass the
 * section. The tests share one configuration file, which is written anew before each sign-in.
 */
#include "LoginDialog.h"
#include "OwnTdsServer.h"
#include "QueryWindow.h"
#include "SqlServer.h"
#include "TcpRelay.h"
#include "WireCapture.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/query/MainForm.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace QueryWindow;

namespace {

// certificateChecked() signs in with this name in lower case and sectionWithoutHost() with it as
// it stands, so the section has to be found by either spelling.
const QString sectionName = QStringLiteral("SarveloNamed");

// The same text is expected for a wrong authority and for a wrong host name, so the message does
// not tell the cases apart; their settings do.
const QString unableToConnect = QStringLiteral("Failed to connect to SQL server.\r\n\r\n"
                                               "0 [FreeTDS][SQL Server]Unable to connect to data "
                                               "source\n[FreeTDS][SQL Server]Adaptive Server "
                                               "connection failed");

} // namespace

// A server typed as the name of a freetds.conf section, as the FreeTDS set-up writes one: the
// whole session encrypted, the server's certificate checked against the section's authority
// and host name. Each case goes through a relay of the test's own, to the test's server or to
// an impostor with a certificate of its own, and the relay keeps what crossed it.
class SqlServerNamesTest : public QObject {
    Q_OBJECT

    OwnTdsServer server{QStringLiteral("on")};
    // Has a certificate of its own, which also serves as the wrong authority when the program does
    // reach the real server.
    OwnTdsServer impostor{QStringLiteral("on")};
    QTemporaryDir confDir;
    // Declared after confDir, since members are initialised in the order of their declaration and
    // this one needs the folder's path.
    QString conf = confDir.filePath(QStringLiteral("freetds.conf"));

    // Replaces the whole file, so nothing of an earlier case's section remains. Settings of
    // "\tport = 1\n" give "[SarveloNamed]\n\tport = 1\n".
    void writeSection(const QString& settings)
    {
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(('[' + sectionName + "]\n" + settings).toUtf8());
    }

private slots:
    void initTestCase()
    {
        // The certificates are named as "ca file" in the sections, so the cases mean nothing
        // without them.
        QVERIFY2(!server.certificate().isEmpty() && !impostor.certificate().isEmpty(),
                 "the test's servers offer no TLS");
        // Has to precede the first sign-in, as it leads FreeTDS to the test's file. The file
        // itself need not exist yet.
        qputenv("FREETDSCONF", QFile::encodeName(conf));
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    void certificateChecked_data()
    {
        QTest::addColumn<bool>("otherLoopback"); // the section's host 127.0.0.2, not 127.0.0.1
        QTest::addColumn<bool>("toImpostor");
        QTest::addColumn<bool>("impostorsAuthority");
        QTest::addColumn<bool>("checkHostName");
        QTest::addColumn<bool>("signsIn");

        QTest::newRow("the server's authority") << false << false << false << true << true;
        // The right server, but the section names the impostor's certificate as the authority.
        QTest::newRow("another authority") << false << false << true << true << false;
        QTest::newRow("a host name the certificate lacks")
            << true << false << false << true << false;
        // Differs from the row above in the host name check alone, which shows that this check was
        // what refused it.
        QTest::newRow("the same, the host name unchecked")
            << true << false << false << false << true;
        // The section is that of the first row, but the relay leads to the impostor, whose
        // certificate the server's authority does not vouch for.
        QTest::newRow("a man in the middle") << false << true << false << true << false;
    }
    void certificateChecked()
    {
        QFETCH(bool, otherLoopback);
        QFETCH(bool, toImpostor);
        QFETCH(bool, impostorsAuthority);
        QFETCH(bool, checkHostName);
        QFETCH(bool, signsIn);
        const TcpRelay relay((toImpostor ? impostor : server).port(),
                             otherLoopback ? LoopbackSocket::otherLoopback
                                           : LoopbackSocket::loopback);
        QVERIFY(relay.isListening());
        writeSection(QStringLiteral("\thost = %1\n\tport = %2\n\tencryption = require\n"
                                    "\tcheck certificate hostname = %3\n\tca file = %4\n")
                         .arg(otherLoopback ? "127.0.0.2" : "127.0.0.1")
                         .arg(relay.port())
                         .arg(checkHostName ? "yes" : "no")
                         .arg((impostorsAuthority ? impostor : server).certificate()));
        // The real server's login even when the relay leads to the impostor: its password is the
        // one that must not reach it.
        const SqlServer::Login& login = server.login();

        const Modal::Message signIn =
            LoginDialog::signIn(sectionName.toLower(), login.database, login.user, login.password);
        if (signsIn) {
            QVERIFY2(!signIn.shown, qPrintable(signIn.text));
            const Modal::Message message = run(WireCapture::statement);
            QVERIFY2(!message.shown, qPrintable(message.text));
            QCOMPARE(line(0), QStringList{WireCapture::rowText});
        } else {
            QCOMPARE(signIn.text, unableToConnect);
            QCOMPARE(signIn.icon, int(QMessageBox::Critical));
        }
        QCOMPARE(Module1::cnSQL().State(), 0);

        // For an empty capture sentInsideTls() is false and crossed() finds nothing, so a refused
        // case would pass without any connection.
        QVERIFY2(!relay.toServer().isEmpty(), "the program never reached the relay");
        // Refused, the program ends at the handshake: no login, no password, no statement.
        QCOMPARE(WireCapture::sentInsideTls(relay.toServer()), signsIn);
        // Empty in both outcomes: a session that is let through is encrypted whole, and a refused
        // one sends neither login nor statement.
        QCOMPARE(WireCapture::crossed(relay, login.password), QStringList());
    }

    // A section that names no host: FreeTDS's own message, nothing of Sarvelo's.
    void sectionWithoutHost()
    {
        writeSection(QStringLiteral("\tencryption = require\n"));
        const SqlServer::Login& login = server.login();
        const Modal::Message signIn =
            LoginDialog::signIn(sectionName, login.database, login.user, login.password);
        QCOMPARE(signIn.text, QStringLiteral("Failed to connect to SQL server.\r\n\r\n"
                                             "0 [FreeTDS][SQL Server]Unable to connect to data "
                                             "source\n[FreeTDS][SQL Server]Unknown host machine "
                                             "name."));
    }

    // An address typed as before reaches the server as before, whatever freetds.conf holds.
    void addressUnchanged()
    {
        // The section leads to a port where the test has no server, so a sign-in that succeeds by
        // address cannot have used it.
        writeSection(QStringLiteral("\thost = 127.0.0.2\n\tport = 1\n"));
        const SqlServer::Login& login = server.login();
        const Modal::Message signIn =
            LoginDialog::signIn(login.server, login.database, login.user, login.password);
        QVERIFY2(!signIn.shown, qPrintable(signIn.text));
        QCOMPARE(run(QStringLiteral("SELECT 1 AS one")).shown, false);
        QCOMPARE(line(0), QStringList{"1"});
    }
};

int main(int argc, char** argv)
{
    // Asked before the test object exists, because building it builds both servers.
    if (!SqlServer::isTestServer()) {
        std::printf("SKIP: no TDS test server to start servers with TLS from: scripts/test.sh "
                    "names it in SARVELO_TDS_FIXTURE\n");
        return SqlServer::skipped;
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    SqlServerNamesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sqlserver_names.moc"
