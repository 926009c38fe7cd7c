#include "db/Connection.h"
#include "ui/login/ConnectionString.h"

#include <QTest>

// No ODBC driver is registered as "SQL Server": what a user sees before registering FreeTDS,
// in the words the README quotes.
class NoDriverTest : public QObject {
    Q_OBJECT

private slots:
    void aSignInFailsWithTheDriverManagersWords_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("description");
        // unixODBC takes a driver name it does not know for the file of a driver.
        QTest::newRow("the login's string")
            << connectionString(QStringLiteral("127.0.0.1"), QStringLiteral("sa"),
                                QStringLiteral("secret"), QStringLiteral("master"))
            << "[unixODBC][Driver Manager]Can't open lib 'SQL Server' : file not found";
        QTest::newRow("no string yet")
            << QString()
            << "[unixODBC][Driver Manager]Data source name not found and no default driver "
               "specified";
    }
    void aSignInFailsWithTheDriverManagersWords()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, description);
        db::Connection connection;
        connection.setConnectionString(connectionString);
        try {
            connection.Open();
            QFAIL("opened a connection without a driver");
        } catch (const db::Error& error) {
            QCOMPARE(error.number(), 0);
            QCOMPARE(error.description(), description);
        }
        QCOMPARE(connection.State(), 0);
    }
};

QTEST_GUILESS_MAIN(NoDriverTest)
#include "tst_no_driver.moc"
