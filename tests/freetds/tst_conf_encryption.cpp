/*
 * Signs in through FreeTDS to a server run by the test and checks whether a login packet reaches
 * it. The path of freetds.conf is set once for the whole run; each data row then supplies the
 * encryption lines, which signIn writes to that file before it connects. Every attempt has to end
 * in db::Error, so the verdict comes from what the server recorded after its prelogin answer.
 */
#include "EncryptionRefuser.h"
#include "db/Connection.h"
#include "ui/login/ConnectionString.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr char loginPacket = 0x10;

} // namespace

// A server named by a freetds.conf section that refuses encryption, signed in to through the
// "SQL Server" entry the FreeTDS set-up writes, which says Encryption = require: a [global]
// line of the file never lets the password cross in clear, the section's own line does.
class ConfEncryptionTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
        // signIn takes the path back from this variable, so the file it writes is the one FreeTDS
        // is pointed to.
        qputenv("FREETDSCONF", QFile::encodeName(dir.filePath(QStringLiteral("freetds.conf"))));
    }

    void signIn_data()
    {
        QTest::addColumn<QByteArray>("global");
        QTest::addColumn<QByteArray>("own");
        QTest::addColumn<bool>("loginSent");

        QTest::newRow("[global] request, a silent section")
            << QByteArray("encryption = request") << QByteArray() << false;
        QTest::newRow("[global] off, a silent section")
            << QByteArray("Encryption = OFF") << QByteArray() << false;
        // After the refusal, request may go on unencrypted, so this row expects the login to be
        // sent.
        QTest::newRow("[global] request, the section's own request")
            << QByteArray("encryption = request") << QByteArray("encryption = request") << true;
        QTest::newRow("nothing said") << QByteArray() << QByteArray() << false;
        QTest::newRow("the section's own off")
            << QByteArray() << QByteArray("encryption = off") << true;
    }

    void signIn()
    {
        QFETCH(QByteArray, global);
        QFETCH(QByteArray, own);
        QFETCH(bool, loginSent);
        EncryptionRefuser server;
        QVERIFY2(server.isListening(), "the test's server cannot listen on 127.0.0.1");
        QFile conf(qEnvironmentVariable("FREETDSCONF"));
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An empty value leaves a line with just a tab, so the section stays silent on encryption.
        // The port is written afresh because each row starts its own server.
        conf.write("[global]\n\t" + global + "\n[Refusing]\n\thost = 127.0.0.1\n\tport = " +
                   QByteArray::number(server.port()) + "\n\t" + own + "\n");
        conf.close();

        db::Connection connection;
        connection.setConnectionString(connectionString(
            QStringLiteral("Refusing"), QStringLiteral("sa"), QStringLiteral("secret"), {}));
        try {
            connection.Open();
            QFAIL("signed in to a server that answers no sign-in");
        } catch (const db::Error& error) {
            if (!loginSent)
                QCOMPARE(error.description(),
                         QStringLiteral("[FreeTDS][SQL Server]Unable to connect to data source\n"
                                        "[FreeTDS][SQL Server]Adaptive Server connection failed"));
        }
        QVERIFY2(server.preloginAnswered(), "FreeTDS did not reach the section's port");
        const QByteArray after = server.afterPrelogin();
        // An empty result means nothing followed the prelogin. This check also guards at(0) below,
        // since a failed QCOMPARE leaves the function.
        QCOMPARE(!after.isEmpty(), loginSent);
        if (loginSent)
            QCOMPARE(after.at(0), loginPacket);
    }
};

QTEST_GUILESS_MAIN(ConfEncryptionTest)
#include "tst_conf_encryption.moc"
