#include "LoginDialog.h"
#include "OwnServer.h"
#include "QueryWindow.h"
#include "Secret.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "settings/INIModul.h"
#include "ui/common/Failure.h"
#include "ui/login/ConnectionString.h"
#include "ui/query/MainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace QueryWindow;

// The password goes from the login dialog to psqlODBC and nowhere else: not into a file, a
// message, the output, a failure's text, the command line or the environment, even where the
// driver's own words are shown.
class SecretsTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QTemporaryDir temporary;
    OwnServer server;

private slots:
    void initTestCase()
    {
        // Anything the program or a driver writes to the usual places is found there.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        server.superuser(
            QStringLiteral("ALTER ROLE \"%1\" PASSWORD '%2'").arg(server.user(), Secret::password));
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    void signInAndRun_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("reason");
        const QString user = server.user();
        const QString database = server.database();
        QTest::newRow("right password") << user << Secret::password << database << QString();
        QTest::newRow("wrong password")
            << user << Secret::mistyped << database << "password authentication failed";
        QTest::newRow("wrong database") << user << Secret::password << "no_such_database"
                                        << "does not exist";
        QTest::newRow("unknown user")
            << "no_such_user" << Secret::password << database << "password authentication failed";
    }
    void signInAndRun()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(QString, reason);
        Secret::CapturedOutput output;
        const Modal::Message signIn =
            LoginDialog::signIn(QStringLiteral("127.0.0.1"), database, user, password);
        const Modal::Message run = QueryWindow::run(QStringLiteral("SELECT current_user AS u"));
        QVERIFY(!Secret::isIn(output.finish()));
        QVERIFY(!Secret::isIn(signIn.text));
        QVERIFY(!Secret::isIn(run.text));
        if (reason.isEmpty()) {
            QVERIFY2(!signIn.shown && !run.shown, qPrintable(signIn.text + run.text));
            QCOMPARE(line(0), QStringList{user});
        } else {
            // The driver's own words are shown, and they do not echo the password.
            QVERIFY2(signIn.text.contains(reason), qPrintable(signIn.text));
            QVERIFY2(run.text.contains(reason), qPrintable(run.text));
        }
    }

    void failureTexts_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::newRow("wrong password") << connectionString(
            QStringLiteral("127.0.0.1"), server.user(), Secret::mistyped, server.database());
        QTest::newRow("wrong database")
            << connectionString(QStringLiteral("127.0.0.1"), server.user(), Secret::password,
                                QStringLiteral("no_such_database"));
        QTest::newRow("no such server")
            << connectionString(QStringLiteral("no-such-host.invalid"), server.user(),
                                Secret::password, server.database());
    }
    void failureTexts()
    {
        QFETCH(QString, connectionString);
        db::Connection connection;
        connection.setConnectionString(connectionString);
        try {
            connection.Open();
            QFAIL("the connection opened");
        } catch (const db::Error& error) {
            QVERIFY(!Secret::isIn(QString::fromStdString(error.what())));
            QVERIFY(!Secret::isIn(error.description()));
            QVERIFY(!Secret::isIn(failureMessage(QStringLiteral("Failed"), currentFailure())));
            QVERIFY(!error.description().isEmpty());
        }
    }

    void noFileHoldsIt()
    {
        // Beside the executable the program writes its settings file and the files that go
        // with it, a lock and a sibling for the rename; anything in the home and temporary
        // folders is new.
        const QFileInfo executable(QCoreApplication::applicationFilePath());
        QStringList beside;
        for (const QFileInfo& file :
             executable.dir().entryInfoList({executable.completeBaseName() + QStringLiteral(".*")},
                                            QDir::Files | QDir::Hidden))
            if (file != executable)
                beside << file.filePath();
        QVERIFY(beside.contains(settings::settingsFilePath()));
        QFile settings(settings::settingsFilePath());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains(server.user().toUtf8()));
        const QStringList holding = Secret::filesHolding({home.path(), temporary.path()}, beside);
        QVERIFY2(holding.isEmpty(), qPrintable(holding.join(u' ')));
    }

    void theProcessDoesNotCarryIt() { QVERIFY(!Secret::inThisProcess()); }
};

QTEST_MAIN(SecretsTest)
#include "tst_secrets.moc"
