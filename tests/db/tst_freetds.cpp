#include "Listener.h"
#include "db/Connection.h"

#include <QTest>

// FreeTDS, the driver real SQL Server connections go through, registered as "SQL Server".
class FreeTdsTest : public QObject {
    Q_OBJECT

private slots:
    void nothingListeningFailsWithFreeTdsOwnNumberAndText()
    {
        Listener closed(Listener::Mode::Closed);
        db::Connection connection;
        connection.setConnectionString(
            QStringLiteral("DRIVER={SQL Server};SERVER=127.0.0.1;Port=%1;TDS_Version=7.4;"
                           "UID=sa;PWD=secret;DATABASE=master")
                .arg(closed.port()));
        try {
            connection.Open();
            QFAIL("opened a connection to a port where nothing listens");
        } catch (const db::Error& error) {
            QVERIFY2(error.description().contains(QStringLiteral("FreeTDS")),
                     qPrintable(error.description()));
            QVERIFY2(error.number() != 0 && error.number() != db::NoDiagnostics,
                     qPrintable(QString::number(error.number())));
            QVERIFY(!error.description().contains(QStringLiteral("secret")));
        }
        QCOMPARE(connection.State(), 0);
    }
};

QTEST_GUILESS_MAIN(FreeTdsTest)
#include "tst_freetds.moc"
