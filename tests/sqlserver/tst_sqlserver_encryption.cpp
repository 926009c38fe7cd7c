/*
 * Signs in through a relay, once to a server offering TLS and once to one without, and checks
 * which of the password, the statement and the row can be found in the bytes that crossed. What is
 * expected depends on the driver entry's Encryption setting, read while the test object is built
 * and used by the data function to choose its rows. Where the sign-in succeeds, a statement is run
 * as well, so that there is a text to look for in both directions.
 */
#include "LoginDialog.h"
#include "OwnTdsServer.h"
#include "QueryWindow.h"
#include "SqlServer.h"
#include "TcpRelay.h"
#include "WireCapture.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "db/DriverList.h"
#include "db/Environment.h"
#include "ui/query/MainForm.h"

#include <QMessageBox>
#include <QTest>
#include <cstdio>

using namespace QueryWindow;
using namespace WireCapture;

namespace {

// The Encryption setting of the "SQL Server" entry this program runs with.
QString entryEncryption()
{
    // The name is compared without its case and outer spaces, and the value is all that follows
    // the first equals sign: " encryption = Require" gives "require". Without such an attribute
    // the result is empty, which initTestCase() refuses.
    for (const QString& attribute :
         db::driverAttributes(db::odbcEnvironment(), QStringLiteral("SQL Server")))
        if (attribute.section(u'=', 0, 0).trimmed().compare(u"Encryption", Qt::CaseInsensitive) ==
            0)
            return attribute.section(u'=', 1).trimmed().toLower();
    return {};
}

const QString noTlsMessage = QStringLiteral("Failed to connect to SQL server.\r\n\r\n"
                                            "0 [FreeTDS][SQL Server]Unable to connect to data "
                                            "source\n[FreeTDS][SQL Server]Adaptive Server "
                                            "connection failed");

} // namespace

// What crosses the network between the program and a server with TLS and one without, with
// the "SQL Server" entry the FreeTDS set-up writes: by default the whole session is encrypted,
// or there is none; with --encryption request at most the sign-in is.
class SqlServerEncryptionTest : public QObject {
    Q_OBJECT

    OwnTdsServer offeringTls{QStringLiteral("on")};
    OwnTdsServer withoutTls{QStringLiteral("off")};
    const QString encryption = entryEncryption();

private slots:
    void initTestCase()
    {
        // The data function takes whatever is not "require" for "request", so other values have to
        // stop the test here.
        QVERIFY2(encryption == u"require" || encryption == u"request", qPrintable(encryption));
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    void whatCrossesTheWire_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("signInMessage");
        // Compared as a list, so the order counts: password, statement, row, as
        // WireCapture::crossed() appends them.
        QTest::addColumn<QStringList>("crossed");
        if (encryption == u"require") {
            QTest::newRow("server offering TLS") << true << QString() << QStringList();
            // FreeTDS gives up before its login packet: not even the hidden password goes out.
            QTest::newRow("server without TLS") << false << noTlsMessage << QStringList();
        } else {
            // The sign-in is encrypted and the rest is not, so the password alone stays hidden.
            QTest::newRow("server offering TLS")
                << true << QString() << QStringList{"statement", "row"};
            // The password is found in its login packet form: the letter a, bytes 0x61 0x00, goes
            // as 0xB3 0xA5.
            QTest::newRow("server without TLS")
                << false << QString() << QStringList{"password", "statement", "row"};
        }
    }
    void whatCrossesTheWire()
    {
        QFETCH(bool, tls);
        QFETCH(QString, signInMessage);
        QFETCH(QStringList, crossed);
        const OwnTdsServer& server = tls ? offeringTls : withoutTls;
        const SqlServer::Login& login = server.login();
        // A relay for each row, so that its buffers hold nothing of the row before.
        const TcpRelay relay(server.port());
        QVERIFY(relay.isListening());

        const Modal::Message signIn =
            LoginDialog::signIn(QStringLiteral("127.0.0.1,%1").arg(relay.port()), login.database,
                                login.user, login.password);
        QCOMPARE(signIn.text, signInMessage);
        // A message shown means that the sign-in failed, and there is no session to run the
        // statement in.
        if (signIn.shown) {
            QCOMPARE(signIn.icon, int(QMessageBox::Critical));
        } else {
            const Modal::Message message = run(statement);
            QVERIFY2(!message.shown, qPrintable(message.text));
            QCOMPARE(headers(), QStringList{"r"});
            QCOMPARE(line(0), QStringList{rowText});
        }
        QCOMPARE(Module1::cnSQL().State(), 0);

        // An empty capture holds no password, statement or row either, so the rows expecting an
        // empty list would pass without any traffic.
        QVERIFY2(!relay.toServer().isEmpty(), "the program never reached the relay");
        // The namespace is needed: the fetched variable crossed hides the function's name here.
        QCOMPARE(WireCapture::crossed(relay, login.password), crossed);
    }
};

int main(int argc, char** argv)
{
    // Asked before the test object exists, because its server members are built with it.
    if (!SqlServer::isTestServer()) {
        std::printf("SKIP: no TDS test server to start servers with and without TLS from: "
                    "scripts/test.sh names it in SARVELO_TDS_FIXTURE\n");
        return SqlServer::skipped;
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    SqlServerEncryptionTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sqlserver_encryption.moc"
