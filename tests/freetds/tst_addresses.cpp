/*
 * Checks how a typed server name becomes a FreeTDS connection string and where that string leads.
 * The first tests compare the built string exactly, some with a temporary freetds.conf that
 * FREETDSCONF names while the string is built. The last one opens real connections to loopback
 * listeners and inspects the PRELOGIN packet that arrives. All of them start from the login
 * dialog's string, so its quoting is tested along the way.
 */
#include "Loopback.h"
#include "db/Connection.h"
#include "db/FreeTdsConnectionString.h"
#include "ui/login/ConnectionString.h"

#include <QTemporaryFile>
#include <QTest>
#include <optional>

namespace {

// The login dialog's string; the braces its password needs must reach the driver as built.
QString loginString(const QString& server)
{
    // The password holds a semicolon, which would end an unquoted value, and a closing brace,
    // which must be doubled inside braces. The expected strings therefore carry PWD={p;a}}s}.
    return connectionString(server, QStringLiteral("sa"), QStringLiteral("p;a}s"),
                            QStringLiteral("master"));
}

// The value of a PRELOGIN packet's option, or -1 when the packet has none.
int preloginOption(const QByteArray& packet, char token)
{
    // Bytes go through quint8 because char may be signed, and a high byte would then spoil the
    // offset. Offsets count from the end of the 8-byte header. With an encryption entry of 01 00
    // 11 00 01, the value is at 8 + 17 = 25. The loop stops at the 0xff terminator or where no
    // whole 5-byte entry is left, and an offset beyond the packet counts as no option.
    const auto byte = [&packet](qsizetype at) { return quint8(packet.at(at)); };
    constexpr qsizetype header = 8;
    for (qsizetype at = header; at + 5 <= packet.size() && packet[at] != char(0xff); at += 5) {
        const qsizetype offset = header + (byte(at + 1) << 8 | byte(at + 2));
        if (packet[at] == token && offset < packet.size())
            return byte(offset);
    }
    return -1;
}

constexpr char preloginPacket = 0x12;
constexpr char encryptionOption = 0x01;
constexpr int encryptionOff = 0x00; // the client can encrypt and leaves it to the server

// Set by the build. When it is false, a name that matches a freetds.conf section is still expected
// to come out as a plain host with the default port.
constexpr bool namedServers = SARVELO_NAMED_SERVERS;

} // namespace

// The ways a server is written on Windows, each reaching FreeTDS, registered as "SQL Server",
// with the host and port it names.
class AddressesTest : public QObject {
    Q_OBJECT

private slots:
    void serverInFreeTdsTerms_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("forFreeTds");

        QTest::newRow("(local)") << "(local)"
                                 << "SERVER=127.0.0.1;Port=1433";
        QTest::newRow(".") << "."
                           << "SERVER=127.0.0.1;Port=1433";
        QTest::newRow("host") << "db.example.com"
                              << "SERVER=db.example.com;Port=1433";
        QTest::newRow("IP address") << "192.0.2.10"
                                    << "SERVER=192.0.2.10;Port=1433";
        // The blank after the comma is dropped, and so is the tcp: prefix of the next row,
        // whatever its case.
        QTest::newRow("host,port") << "db, 1500"
                                   << "SERVER=db;Port=1500";
        QTest::newRow("tcp:host,port") << "TCP:db,1500"
                                       << "SERVER=db;Port=1500";
        // An instance alone gets no Port, not even 1433: its port has to be asked for, as the
        // instance rows of reachesHostAndPort do through Browser.
        QTest::newRow("host\\instance") << "db\\SALES"
                                        << "SERVER=db\\SALES";
        QTest::newRow(".\\instance") << ".\\SQLEXPRESS"
                                     << "SERVER=127.0.0.1\\SQLEXPRESS";
        // A port settles the question, so the instance name is left out.
        QTest::newRow("host\\instance,port") << "db\\SALES,1500"
                                             << "SERVER=db;Port=1500";
    }

    void serverInFreeTdsTerms()
    {
        QFETCH(QString, server);
        QFETCH(QString, forFreeTds);
        // The empty entry list has no settings to contribute, so the string ends at DATABASE.
        QCOMPARE(db::freeTdsConnectionString(loginString(server), {}),
                 "DRIVER={SQL Server};" + forFreeTds + ";UID=sa;PWD={p;a}}s};DATABASE=master");
    }

    // An entry weaker than [global]: the stronger applies, for a section that says nothing.
    void strongerGlobalEncryption()
    {
        // The file must outlive the call below, since it is deleted with this object. Closing it
        // flushes the text but keeps the name.
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("[global]\n\tencryption = require\n[prod]\n\thost = db\n");
        file.close();
        const QByteArray before = qgetenv("FREETDSCONF");
        qputenv("FREETDSCONF", QFile::encodeName(file.fileName()));
        // The two sources are spelled differently so the result shows which one won: "require" can
        // come only from [global], "Request" only from the entry.
        const QString result = db::freeTdsConnectionString(
            loginString(QStringLiteral("prod")),
            {"Driver=/usr/lib/odbc/libtdsodbc.so", "Encryption=Request"});
        // Set back ahead of QCOMPARE, because a failing QCOMPARE returns at once and would leave
        // the variable naming a deleted file.
        qputenv("FREETDSCONF", before);
        QCOMPARE(result, namedServers
                             ? QStringLiteral("DRIVER={SQL Server};Servername=prod;UID=sa;"
                                              "PWD={p;a}}s};DATABASE=master;Encryption=require")
                             : QStringLiteral("DRIVER={SQL Server};SERVER=prod;Port=1433;UID=sa;"
                                              "PWD={p;a}}s};DATABASE=master;Encryption=Request"));
    }

    void entrySettingsAdded_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("added");

        // The rows are appended to a string that ends at DATABASE=master, hence the leading
        // semicolons. In the second row the string already has a TDS version in small letters:
        // keywords match without regard to case, the given 7.2 stays and 7.4 is not added.
        QTest::newRow("none given") << ""
                                    << ";TDS_Version=7.4;ClientCharset=UTF-8;Encryption=request";
        QTest::newRow("one given") << ";tds_version=7.2"
                                   << ";tds_version=7.2;ClientCharset=UTF-8;Encryption=request";
    }

    void entrySettingsAdded()
    {
        QFETCH(QString, given);
        QFETCH(QString, added);
        // Three of these lines are connection settings and are carried over in this order, without
        // the blanks around the equals sign. Description, Driver and UsageCount must not reach the
        // string.
        const QStringList entry{"Description=FreeTDS", "Driver=/usr/lib/odbc/libtdsodbc.so",
                                "TDS_Version=7.4",     "ClientCharset = UTF-8",
                                "Encryption=request",  "UsageCount=1"};
        QCOMPARE(db::freeTdsConnectionString(loginString(QStringLiteral("db,1500")) + given, entry),
                 "DRIVER={SQL Server};SERVER=db;Port=1500;UID=sa;PWD={p;a}}s};DATABASE=master" +
                     added);
    }

    // A server typed as the name of a freetds.conf section, in the file FREETDSCONF names.
    void namedServer_data()
    {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("forFreeTds");
        QTest::addColumn<QString>("added");

        // [global] and the section disagree on encryption on purpose: off against require. The
        // section's value counts as its own, so nothing about encryption is added for it.
        const QByteArray prod = "[global]\n\ttds version = auto\n\tencryption = off\n[Prod]\n"
                                "\thost = db.example.com\n\tEncryption = require\n";
        const QString all =
            QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8;Encryption=require");
        // The section's own encryption stays its own; [global] takes nothing from the entry.
        const QString notOwn = QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
        QTest::newRow("a section") << prod << "Prod"
                                   << "Servername=Prod" << notOwn;
        // The section is found without regard to case or outer blanks, but Servername keeps the
        // letters as typed, trimmed.
        QTest::newRow("in other letters") << prod << " PROD "
                                          << "Servername=PROD" << notOwn;
        // The commented-out encryption line is no setting of the section, so the entry's
        // Encryption is still added.
        QTest::newRow("CRLF and comments")
            << QByteArray("; servers\r\n[prod] ; mine\r\n# encryption = off\r\n\thost = db\r\n")
            << "prod"
            << "Servername=prod" << all;
        // The counterpart of strongerGlobalEncryption: request in [global] gives way to the
        // entry's require.
        QTest::newRow("[global] weaker than the entry")
            << QByteArray("[global]\n\tencryption = request\n[prod]\n\thost = db\n") << "prod"
            << "Servername=prod" << all;
        // Unlike [global], a section keeps its own value even when the entry's is stronger. It
        // sets the TDS version as well, which leaves just the character set to add.
        QTest::newRow("the section's own, weaker than the entry")
            << QByteArray("[prod]\n\tencryption = request\n\ttds version = 7.3\n") << "prod"
            << "Servername=prod"
            << ";ClientCharset=UTF-8";
        // The section's name here is " prod" with its blank, so "prod" matches nothing and is
        // taken as a host.
        QTest::newRow("a blank after [ kept") << QByteArray("[ prod]\n\thost = db\n") << "prod"
                                              << "SERVER=prod;Port=1433" << all;
        // [global] holds defaults and is not a server, so its name is treated as a host too.
        QTest::newRow("[global]") << prod << "global"
                                  << "SERVER=global;Port=1433" << all;
        QTest::newRow("no such section") << prod << "Test"
                                         << "SERVER=Test;Port=1433" << all;
        // The comma makes this an address although a section called Prod exists.
        QTest::newRow("an address") << prod << "Prod,1500"
                                    << "SERVER=Prod;Port=1500" << all;
    }

    void namedServer()
    {
        QFETCH(QByteArray, conf);
        QFETCH(QString, server);
        QFETCH(QString, forFreeTds);
        QFETCH(QString, added);
        // Windows's "SQL Server" is Microsoft's driver: there the server is an address as ever.
        if (!namedServers && forFreeTds.startsWith(u"Servername=")) {
            // Rewrites the row for a build without named servers. " PROD ", for example, turns
            // into SERVER=PROD;Port=1433, and with no section consulted all three entry settings
            // are expected.
            forFreeTds = "SERVER=" + server.trimmed() + ";Port=1433";
            added = QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8;Encryption=require");
        }
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(conf), conf.size());
        file.close();
        const QByteArray before = qgetenv("FREETDSCONF");
        qputenv("FREETDSCONF", QFile::encodeName(file.fileName()));
        const QStringList entry{"Driver=/usr/lib/odbc/libtdsodbc.so", "TDS_Version=7.4",
                                "ClientCharset=UTF-8", "Encryption=require"};
        const QString result = db::freeTdsConnectionString(loginString(server), entry);
        // Ahead of the comparison for the same reason as in strongerGlobalEncryption.
        qputenv("FREETDSCONF", before);
        QCOMPARE(result, "DRIVER={SQL Server};" + forFreeTds +
                             ";UID=sa;PWD={p;a}}s};DATABASE=master" + added);
    }

    void reachesHostAndPort_data()
    {
        // Forms that carry no port can be tested on 1433 alone, so those rows need that port free.
        // The instance rows can use any port, since the browser tells the client which one.
        QTest::addColumn<QString>("server"); // %1: the port of the test's own
        QTest::addColumn<int>("fixedPort");  // 0: the test's own port
        QTest::addColumn<QByteArray>("instance");

        QTest::newRow("(local)") << "(local)" << 1433 << QByteArray();
        QTest::newRow(".") << "." << 1433 << QByteArray();
        QTest::newRow("host") << "localhost" << 1433 << QByteArray();
        QTest::newRow("IP address") << "127.0.0.1" << 1433 << QByteArray();
        QTest::newRow("host,port") << "localhost,%1" << 0 << QByteArray();
        QTest::newRow("IP address,port") << "127.0.0.1,%1" << 0 << QByteArray();
        QTest::newRow("tcp:host,port") << "tcp:localhost,%1" << 0 << QByteArray();
        QTest::newRow("IP address\\instance") << "127.0.0.1\\SARVELO" << 0 << QByteArray("SARVELO");
        QTest::newRow(".\\instance") << ".\\SQLEXPRESS" << 0 << QByteArray("SQLEXPRESS");
    }

    void reachesHostAndPort()
    {
        QFETCH(QString, server);
        QFETCH(int, fixedPort);
        QFETCH(QByteArray, instance);
        // The recorder has to come first: its port, chosen by the system when fixedPort is 0, goes
        // into both the browser's answer and the connection string.
        TcpRecorder recorder{quint16(fixedPort)};
        if (!recorder.isListening())
            QSKIP(qPrintable(QStringLiteral("127.0.0.1:%1 is taken").arg(fixedPort)));
        // Stays empty for rows without an instance, so UDP port 1434 is not needed there and a
        // busy one skips no more than the instance rows.
        std::optional<Browser> browser;
        if (!instance.isEmpty() && !browser.emplace(recorder.port()).isListening())
            QSKIP("127.0.0.1:1434 is taken or needs root");

        db::Connection connection;
        // Rows without %1 pass through unchanged.
        connection.setConnectionString(
            loginString(server.replace(QStringLiteral("%1"), QString::number(recorder.port()))));
        try {
            // The recorder closes each connection it takes, so a failed login is the expected
            // outcome. Reaching QFAIL means something else answered.
            connection.Open();
            QFAIL("logged in to a port that closes every connection");
        } catch (const db::Error& error) {
            // The message of a server that drops the connection, as the README quotes it: the
            // first record, FreeTDS's "Unable to connect to data source", has no native number.
            QCOMPARE(error.number(), 0);
            QCOMPARE(error.description(),
                     QStringLiteral("[FreeTDS][SQL Server]Unable to connect to data source\n"
                                    "[FreeTDS][SQL Server]Unexpected EOF from the server\n"
                                    "[FreeTDS][SQL Server]Adaptive Server connection failed"));
        }

        // Asked after Open has returned, because the call ends the browser's listening.
        if (browser)
            QCOMPARE(browser->instanceAsked(), instance);
        const QByteArray packet = recorder.firstPacket();
        // Must precede packet.at(0), which may not be called on an empty array.
        QVERIFY2(!packet.isEmpty(), "FreeTDS did not connect to the port");
        // A TDS 7.x client, with encryption left to the server.
        QCOMPARE(packet.at(0), preloginPacket);
        // A packet without the option gives -1 and fails here as well.
        QCOMPARE(preloginOption(packet, encryptionOption), encryptionOff);
    }
};

// No window is shown, so the test runs without a GUI application or display.
QTEST_GUILESS_MAIN(AddressesTest)
#include "tst_addresses.moc"
