/*
 * Runs failing and merely informative statements, and failing sign-ins, through the program's own
 * windows and compares the message box and the row list with what is expected. Each test starts
 * from a fresh successful sign-in made by init(), then triggers one outcome. Failures go through
 * expectFailure(), which takes the message text apart with failureLines(); expected() picks the
 * number and text for the kind of server in use.
 */
#include "LoginDialog.h"
#include "QueryWindow.h"
#include "SqlServer.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/query/MainForm.h"

#include <QMessageBox>
#include <QTest>

using namespace QueryWindow;

namespace {

const QString prefix = QStringLiteral("[FreeTDS][SQL Server]");

// What a failure shows, for the TDS test server and for Microsoft's, which number and word
// some failures differently.
struct Expected {
    int number;
    QString text; // the start of the server's own text
};

// Both candidates are passed in and the choice is made at run time, so a data row can name the two
// servers' answers side by side.
Expected expected(const Expected& testServer, const Expected& sqlServer)
{
    return SqlServer::isTestServer() ? testServer : sqlServer;
}

// The message lines after the fixed first line and the blank one: the number, a space and the
// first line of the description, then its other lines.
QStringList failureLines(const QString& message, const QString& firstLine)
{
    // An empty list means only that the first line did not match: split() gives at least one
    // element, even for an empty rest. The 4 skips the two line breaks, "\r\n\r\n".
    if (!message.startsWith(firstLine + QStringLiteral("\r\n\r\n")))
        return {};
    return message.mid(firstLine.size() + 4).split(u'\n');
}

// A failed check in here returns from this helper only; the calling test is marked as failed but
// carries on with its next line.
void expectFailure(const Modal::Message& message, const QString& firstLine, const Expected& failure)
{
    QCOMPARE(message.icon, int(QMessageBox::Critical));
    QCOMPARE(message.title, QStringLiteral("Sarvelo"));
    const QStringList lines = failureLines(message.text, firstLine);
    QVERIFY2(!lines.isEmpty(), qPrintable(message.text));
    // For a division by zero on the test server this is "8134 [FreeTDS][SQL Server]division by
    // zero". Only the start is compared, so whatever the server adds after it doesn't matter.
    const QString start = QString::number(failure.number) + u' ' + prefix + failure.text;
    QVERIFY2(lines.front().startsWith(start), qPrintable(message.text));
}

} // namespace

// The server's own numbers and texts reach the message box; messages that are not failures
// leave the rows to show.
class SqlServerMessagesTest : public QObject {
    Q_OBJECT

    SqlServer::Login login = SqlServer::login().value();

    // Server and user stay those of the test login; the database and password vary so that a test
    // can make either one wrong.
    Modal::Message signIn(const QString& database, const QString& password)
    {
        return LoginDialog::signIn(login.server, database, login.user, password);
    }

private slots:
    void initTestCase()
    {
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    // Qt Test calls this before every test function and again for every data row, so no row
    // depends on the connection details the previous one left. If the sign-in fails here, the test
    // itself is not run.
    void init()
    {
        const Modal::Message message = signIn(login.database, login.password);
        QVERIFY2(!message.shown, qPrintable(message.text));
    }

    void aFailedStatementShowsTheServersNumberAndText_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        // Turns the plain strings into QString, and spreads the failure over the number and text
        // columns, in the order the columns were added.
        const auto row = [](const char* name, const char* statement, const Expected& failure) {
            QTest::newRow(name) << QString::fromUtf8(statement) << failure.number << failure.text;
        };
        row("divide by zero", "SELECT 1 / 0 AS x",
            expected({8134, "division by zero"}, {8134, "Divide by zero error encountered."}));
        // Both rows come from one INSERT into a table variable, which lives only as long as the
        // batch, so nothing is left on the server.
        row("duplicate key",
            "DECLARE @t TABLE (id int PRIMARY KEY); INSERT INTO @t VALUES (1), (1)",
            expected({2627, "duplicate key value violates unique constraint"},
                     {2627, "Violation of PRIMARY KEY constraint"}));
        // Needs no expected(): an error raised with a text instead of a number is reported as
        // 50000, and the text is the statement's own.
        row("RAISERROR with severity 16", "RAISERROR('boom', 16, 1)", {50000, "boom"});
        row("unknown object", "SELECT * FROM dbo.no_such_table",
            expected({33557097, "relation \"dbo.no_such_table\" does not exist"},
                     {208, "Invalid object name 'dbo.no_such_table'."}));
    }
    void aFailedStatementShowsTheServersNumberAndText()
    {
        QFETCH(QString, statement);
        QFETCH(int, number);
        QFETCH(QString, text);
        // Puts a known row in the list first. The check of line(0) below then shows that the
        // failed statement left the earlier rows in place.
        run(QStringLiteral("SELECT 'kept' AS k"));
        const Modal::Message message = run(statement);
        expectFailure(message, QStringLiteral("Failed to execute SQL query."), {number, text});
        QCOMPARE(line(0), QStringList{"kept"});
        QCOMPARE(Module1::cnSQL().State(), 0);
    }

    // A failed sign-in carries two messages: the server's, then FreeTDS's own.
    void aFailedSignInShowsBothMessagesInTheDriversOrder_data()
    {
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        // The text stops before the user's name, which depends on the login in use; a comparison
        // of the start is enough.
        const Expected loginFailed{18456, "Login failed for user "};
        QTest::newRow("wrong password") << true << loginFailed.number << loginFailed.text;
        const Expected unknown = expected({911, "database \"no_such_db\" does not exist"},
                                          {4060, "Cannot open database \"no_such_db\""});
        QTest::newRow("unknown database") << false << unknown.number << unknown.text;
    }
    void aFailedSignInShowsBothMessagesInTheDriversOrder()
    {
        QFETCH(bool, wrongPassword);
        QFETCH(int, number);
        QFETCH(QString, text);
        const QString password = login.password + QStringLiteral("-wrong");
        // One thing is wrong at a time: either the password with the right database, or the
        // database with the right password.
        const Modal::Message message = wrongPassword
                                           ? signIn(login.database, password)
                                           : signIn(QStringLiteral("no_such_db"), login.password);
        expectFailure(message, QStringLiteral("Failed to connect to SQL server."), {number, text});
        const QStringList lines =
            failureLines(message.text, QStringLiteral("Failed to connect to SQL server."));
        // Checked before lines[1] is read, as a shorter list would make that access invalid. The
        // second line is compared whole and has no number: only the first message, such as the one
        // starting with 18456, is preceded by one.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1], prefix + QStringLiteral("Unable to connect to data source"));
        QVERIFY(!message.text.contains(password));
        QCOMPARE(Module1::cnSQL().State(), 0);
    }

    void messagesBeforeTheRowsAreNoFailure_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("line");
        QTest::newRow("PRINT") << "PRINT 'hello'; SELECT 1 AS a" << QStringList{"a"}
                               << QStringList{"1"};
        // Severity 10 is informational, so this must behave like PRINT, unlike the severity 16 row
        // among the failing statements.
        QTest::newRow("RAISERROR with severity 10")
            << "RAISERROR('note', 10, 1); SELECT 2 AS b" << QStringList{"b"} << QStringList{"2"};
        QTest::newRow("two PRINTs") << "PRINT 'one'; PRINT 'two'; SELECT 3 AS c, 4 AS d"
                                    << QStringList{"c", "d"} << QStringList{"3", "4"};
        // Here the message follows the rows; it too must neither show a box nor disturb the row.
        QTest::newRow("PRINT after the rows")
            << "SELECT 5 AS e; PRINT 'after'" << QStringList{"e"} << QStringList{"5"};
    }
    void messagesBeforeTheRowsAreNoFailure()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, line);
        const Modal::Message message = run(statement);
        QVERIFY2(!message.shown, qPrintable(message.text));
        // Qualified because the fetched variables headers and line hide the functions of the same
        // names.
        QCOMPARE(QueryWindow::headers(), headers);
        QCOMPARE(rowCount(), 1);
        QCOMPARE(QueryWindow::line(0), line);
        QCOMPARE(Module1::cnSQL().State(), 0);
    }

    void messagesAloneLeaveTheListEmpty()
    {
        // Fills the list first, so that the empty headers and zero rows below prove that the
        // second run cleared it.
        run(QStringLiteral("SELECT 'p' AS p"));
        const Modal::Message message = run(QStringLiteral("PRINT 'only a message'"));
        QVERIFY2(!message.shown, qPrintable(message.text));
        QCOMPARE(headers(), QStringList());
        QCOMPARE(rowCount(), 0);
    }

    // A failure after a message is still the statement's failure.
    void aFailureAfterAMessageFailsTheRun()
    {
        run(QStringLiteral("SELECT 'kept' AS k"));
        const Modal::Message message = run(QStringLiteral("PRINT 'first'; SELECT 1 / 0 AS x"));
        // The box must open with the error's 8134, not with the text of the PRINT that came before
        // it.
        expectFailure(message, QStringLiteral("Failed to execute SQL query."),
                      expected({8134, "division by zero"}, {8134, "Divide by zero"}));
        QCOMPARE(line(0), QStringList{"kept"});
    }
};

SQLSERVER_TEST_MAIN(SqlServerMessagesTest)
#include "tst_sqlserver_messages.moc"
