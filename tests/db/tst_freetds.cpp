#include "Listener.h"
#include "db/Connection.h"
#include "ui/login/ConnectionString.h"

#include <QTest>

// FreeTDS, the driver real SQL Server connections go through, registered as "SQL Server":
// what a user sees when the server cannot be reached.
class FreeTdsTest : public QObject {
    Q_OBJECT

private slots:
    void unreachableServerFailsWithFreeTdsOwnNumberAndText_data()
    {
        QTest::addColumn<QString>("server"); // %1: a closed loopback port
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("number");

        // The whole description, as the README quotes it.
        QTest::newRow("nothing listening")
            << "127.0.0.1,%1"
            << "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does "
               "not exist\n[FreeTDS][SQL Server]Unable to connect to data source"
            << 20009;
        // An empty label fails to resolve without a query leaving the machine.
        QTest::newRow("host unknown") << "no-such-host..invalid"
                                      << "[FreeTDS][SQL Server]Unable to connect to data "
                                         "source\n[FreeTDS][SQL Server]Unknown host machine name."
                                      << 0;
    }

    void unreachableServerFailsWithFreeTdsOwnNumberAndText()
    {
        QFETCH(QString, server);
        QFETCH(QString, description);
        QFETCH(int, number);
        Listener closed(Listener::Mode::Closed);
        const QString password = QStringLiteral("secret");
        db::Connection connection;
        connection.setConnectionString(
            connectionString(server.replace(QStringLiteral("%1"), QString::number(closed.port())),
                             QStringLiteral("sa"), password, QStringLiteral("master")));
        try {
            connection.Open();
            QFAIL("opened a connection to a server that cannot be reached");
        } catch (const db::Error& error) {
            QCOMPARE(error.number(), number);
            QCOMPARE(error.description(), description);
            QVERIFY(!error.description().contains(password));
        }
        QCOMPARE(connection.State(), 0);
    }
};

QTEST_GUILESS_MAIN(FreeTdsTest)
#include "tst_freetds.moc"
