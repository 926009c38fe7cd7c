/*
 * Compares connectionString's result with the exact ODBC string expected for a set of typed
 * fields. Each data row supplies the four fields and the whole expected text, so the order of the
 * attributes is checked along with the bracing of their values.
 */
#include "ui/login/ConnectionString.h"

#include <QTest>

class ConnectionStringTest : public QObject {
    Q_OBJECT

private slots:
    // A value goes in as typed unless it holds a semicolon or a brace; then it is wrapped in
    // braces and its closing braces are doubled. Spaces, equals signs and an empty value do not
    // call for wrapping.
    void fieldsGoInAsTypedOrBraced_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "HOST\\SQL"
                               << "sa"
                               << "pw"
                               << "db"
                               << "DRIVER={SQL Server};SERVER=HOST\\SQL;UID=sa;PWD=pw;DATABASE=db";
        QTest::newRow("empty password")
            << "(local)"
            << "me"
            << ""
            << "db"
            << "DRIVER={SQL Server};SERVER=(local);UID=me;PWD=;DATABASE=db";
        QTest::newRow("spaces stay, unbraced")
            << " s "
            << "a b"
            << " p"
            << "d "
            << "DRIVER={SQL Server};SERVER= s ;UID=a b;PWD= p;DATABASE=d ";
        QTest::newRow("semicolon")
            << "s"
            << "u"
            << "a;DATABASE=x"
            << "d"
            << "DRIVER={SQL Server};SERVER=s;UID=u;PWD={a;DATABASE=x};DATABASE=d";
        // The three closing braces of "a}b}}" become six, and the wrapper adds one: two stand
        // after "a" and five after "b".
        QTest::newRow("closing brace doubled")
            << "s"
            << "u"
            << "a}b}}"
            << "d"
            << "DRIVER={SQL Server};SERVER=s;UID=u;PWD={a}}b}}}}};DATABASE=d";
        // Opening braces are not doubled. In "{{s}" the first brace is the wrapper's; "{d}" has
        // its closing brace doubled and then the wrapper's added, which makes three at the end.
        QTest::newRow("opening brace")
            << "{s"
            << "u"
            << "p"
            << "{d}"
            << "DRIVER={SQL Server};SERVER={{s};UID=u;PWD=p;DATABASE={{d}}}";
        QTest::newRow("equals alone stays")
            << "s"
            << "u=v"
            << "p"
            << "d"
            << "DRIVER={SQL Server};SERVER=s;UID=u=v;PWD=p;DATABASE=d";
    }
    void fieldsGoInAsTypedOrBraced()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(QString, expected);
        QCOMPARE(connectionString(server, user, password, database), expected);
    }
};

QTEST_GUILESS_MAIN(ConnectionStringTest)
#include "tst_connection_string.moc"
