/*
 * Works the login dialog as a user would and checks what it shows, what it writes to the settings
 * file and which connection string it leaves on Module1's connection. withDialog blocks in
 * showModal while the test's handler runs from a timer inside it, and pressConnect nests a second
 * wait, for a message box, within that handler. The forms, the connection and the settings file
 * outlive a single test: init deletes the file each time, and the test that opens the connection
 * itself also closes it. Runs through QueryWindow show which string the connection holds.
 */
#include "Modal.h"
#include "OpenFailure.h"
#include "QueryWindow.h"
#include "TestServer.h"
#include "app/Forms.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "db/ConnectionStringValue.h"
#include "settings/INIModul.h"
#include "ui/common/Failure.h"
#include "ui/common/MessageBox.h"
#include "ui/login/ConnectionString.h"
#include "ui/login/LoginForm.h"
#include "ui/query/MainForm.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

namespace {

// The braced lists below rely on this order: server, database, user, password. connectionString
// takes its arguments in another one, with the database last.
struct Fields {
    QString server, database, user, password;
};

// findChild gives null for an unknown name, and the callers dereference the result at once, so the
// names must match the form's object names.
QLineEdit* box(QWidget& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(QLatin1String(name));
}

QPushButton* button(QWidget& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QLatin1String(name));
}

Fields fieldsOf(QWidget& dialog)
{
    return {box(dialog, "txtServer")->text(), box(dialog, "txtDatabase")->text(),
            box(dialog, "txtUser")->text(), box(dialog, "txtPassword")->text()};
}

void type(QWidget& dialog, const Fields& fields)
{
    box(dialog, "txtServer")->setText(fields.server);
    box(dialog, "txtDatabase")->setText(fields.database);
    box(dialog, "txtUser")->setText(fields.user);
    box(dialog, "txtPassword")->setText(fields.password);
}

// A file that is absent or cannot be opened reads as empty.
QByteArray settingsFile()
{
    QFile file(settings::settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens the dialog, lets the handler work in it, and returns once it has closed.
void withDialog(std::function<void(QWidget&)> handle)
{
    // A failed check leaves the handler early; the dialog must still close for the test to go on.
    Modal::whenShown(QStringLiteral("LoginForm"), [handle](QWidget& dialog) {
        // Focus and key presses depend on the active window, so the handler starts only once the
        // dialog is active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        handle(dialog);
        if (dialog.isVisible())
            dialog.close();
    });
    // Blocks until the dialog has closed, and the handler runs inside this call. That is why the
    // tests' handlers may capture locals by reference.
    Forms::loginForm().showModal(Forms::mainForm());
}

// Presses Connect and returns the message it showed, if any.
Modal::Message pressConnect(QWidget& dialog)
{
    Modal::Message message;
    // Armed before the click, which does not return while a box is open. If no box comes, the
    // timer stays armed after this function returns, and the caller has to call Modal::disarm
    // next.
    Modal::acceptMessage(message);
    QTest::mouseClick(button(dialog, "cmdConnect"), Qt::LeftButton);
    return message;
}

// The database a run reaches with the connection string on cnSQL, or the message it showed.
QString runsInDatabase()
{
    // The query gives one row with one column, so cell 0, 0 is the whole answer. After a failed
    // run the message text is returned in its place, and the caller's comparison then prints the
    // reason.
    const Modal::Message message = QueryWindow::run(QStringLiteral("SELECT current_database()"));
    return message.shown ? message.text : QueryWindow::cell(0, 0);
}

Fields goodFields()
{
    return {QStringLiteral("127.0.0.1"), TestServer::database(), TestServer::user(),
            TestServer::password()};
}

} // namespace

Q_DECLARE_METATYPE(Fields)

class LoginFormTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each of its data rows, so they all start
    // without saved settings.
    void init() { QFile::remove(settings::settingsFilePath()); }

    void opensWithDefaultsAsAFixedDialog()
    {
        withDialog([](QWidget& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Server Login"));
            QCOMPARE(dialog.size(), QSize(327, 204));
            // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
            QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
            const Qt::WindowFlags flags = dialog.windowFlags();
            QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                               Qt::WindowContextHelpButtonHint)));
            QVERIFY(flags & Qt::WindowCloseButtonHint);
            QCOMPARE(dialog.parentWidget(), &Forms::mainForm());
            const Fields fields = fieldsOf(dialog);
            QCOMPARE(fields.server, QStringLiteral("(local)"));
            QVERIFY(fields.database.isEmpty() && fields.user.isEmpty() &&
                    fields.password.isEmpty());
            QCOMPARE(box(dialog, "txtPassword")->echoMode(), QLineEdit::Password);
            // QLineEdit stops at 32,767 characters by default, so 40,000 fit only if the form has
            // raised the limit of all four boxes.
            for (const char* name : {"txtServer", "txtDatabase", "txtUser", "txtPassword"}) {
                box(dialog, name)->setText(QString(40'000, u'x'));
                QCOMPARE(box(dialog, name)->text().size(), 40'000);
                // Puts the defaults back, since the Connect at the end needs a filled server and
                // an empty database to reach the database message.
                box(dialog, name)->setText(name == QLatin1String("txtServer") ? "(local)" : "");
            }
            QCOMPARE(QApplication::focusWidget(), box(dialog, "txtServer"));
            QVERIFY(button(dialog, "cmdConnect")->isDefault());
            // Tab runs down the boxes, then Cancel, then Connect.
            const char* order[] = {"txtDatabase", "txtUser",    "txtPassword",
                                   "cmdCancel",   "cmdConnect", "txtServer"};
            // The walk starts in txtServer, which has just been checked to hold the focus, and the
            // sixth Tab wraps round to it.
            for (const char* next : order) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
            }
            // Connect at once stops at the empty database and saves nothing.
            const Modal::Message message = pressConnect(dialog);
            QCOMPARE(message.text, QStringLiteral("Please enter a valid database name!"));
            QCOMPARE(message.icon, int(QMessageBox::Information));
            QCOMPARE(message.title, QStringLiteral("Sarvelo"));
            QVERIFY(!QFile::exists(settings::settingsFilePath()));
            dialog.close();
        });
    }

    void theChecksStopAtTheFirstBlankField_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        // With all three blank the server's message must come, which shows that its check runs
        // first. The other rows blank one field each, with spaces alone, so a field of spaces has
        // to count as empty.
        QTest::newRow("all blank") << ""
                                   << ""
                                   << ""
                                   << "Please enter a valid SQL Server address!";
        QTest::newRow("server of spaces") << "   "
                                          << "d"
                                          << "u"
                                          << "Please enter a valid SQL Server address!";
        QTest::newRow("database") << "s"
                                  << " "
                                  << "u"
                                  << "Please enter a valid database name!";
        QTest::newRow("user") << "s"
                              << "d"
                              << "  "
                              << "Please enter a valid user name!";
    }
    void theChecksStopAtTheFirstBlankField()
    {
        QFETCH(QString, server);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, message);
        withDialog([&](QWidget& dialog) {
            type(dialog, {server, database, user, QString()});
            const Modal::Message shown = pressConnect(dialog);
            QCOMPARE(shown.text, message);
            QCOMPARE(shown.icon, int(QMessageBox::Information));
            QVERIFY(dialog.isVisible());
            QVERIFY(button(dialog, "cmdConnect")->isEnabled());
            QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
            // The box must still hold what was typed: the check may ignore spaces, but it must not
            // trim them away in the box.
            QCOMPARE(fieldsOf(dialog).server, server);
            dialog.close();
        });
        QVERIFY(!QFile::exists(settings::settingsFilePath()));
    }

    void aCheckStopsConnectEvenWhenItsMessageCannotBeShown_data()
    {
        QTest::addColumn<Fields>("typed");
        // Apart from the blank field the values are good ones. Were the check passed over because
        // its message failed, Connect would go on to save the settings and try to open the
        // connection.
        const QString user = TestServer::user();
        const QString password = TestServer::password();
        QTest::newRow("server") << Fields{{}, TestServer::database(), user, password};
        QTest::newRow("database") << Fields{QStringLiteral("127.0.0.1"), {}, user, password};
        QTest::newRow("user") << Fields{QStringLiteral("127.0.0.1"), TestServer::database(),
                                        QStringLiteral(" "), password};
    }
    void aCheckStopsConnectEvenWhenItsMessageCannotBeShown()
    {
        QFETCH(Fields, typed);
        // Called with the text of each message before it is shown. It throws for the field checks'
        // messages alone, so a message from further on in Connect would still appear and be
        // recorded.
        setBeforeEachMessage([](const QString& text) {
            if (text.startsWith(QStringLiteral("Please enter a valid")))
                throw std::runtime_error("the message box cannot be made");
        });
        // Declared outside the handler, so that it can be checked after the dialog has closed and
        // the hook is off.
        Modal::Message message;
        withDialog([&](QWidget& dialog) {
            type(dialog, typed);
            message = pressConnect(dialog);
            // No message came, so none is waited for any more.
            Modal::disarm();
            QVERIFY(dialog.isVisible());
            QVERIFY(button(dialog, "cmdConnect")->isEnabled());
            QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
            dialog.close();
        });
        // Taken off before the checks that follow: a failing QVERIFY returns at once, and the hook
        // would then stay in place for later tests.
        setBeforeEachMessage({});
        QVERIFY2(!message.shown, qPrintable(message.text));
        QVERIFY(!QFile::exists(settings::settingsFilePath()));
    }

    void aFailedTrialSavesTheSettingsAndKeepsTheDialog()
    {
        // The spaces round the server must go in as typed, while the password needs bracing:
        // "wrong; pass}" becomes "{wrong; pass}}}", its own brace doubled and the wrapper's added.
        const Fields typed{QStringLiteral(" 127.0.0.1 "), QStringLiteral("nodb"),
                           TestServer::user(), QStringLiteral("wrong; pass}")};
        const QString expectedString =
            connectionString(typed.server, typed.user, typed.password, typed.database);
        withDialog([&](QWidget& dialog) {
            type(dialog, typed);
            const Modal::Message message = pressConnect(dialog);
            QCOMPARE(message.icon, int(QMessageBox::Critical));
            // The expected text comes from opening the same string directly, so the test does not
            // depend on how the driver words its error. It also shows that the dialog built
            // exactly this string, driver messages permitting.
            QCOMPARE(message.text, openFailureMessage(expectedString));
            QVERIFY(message.text.startsWith(
                QStringLiteral("Failed to connect to SQL server.\r\n\r\n")));
            QVERIFY(!message.text.contains(typed.password));
            QVERIFY(dialog.isVisible());
            QVERIFY(button(dialog, "cmdConnect")->isEnabled());
            QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
            const Fields after = fieldsOf(dialog);
            QCOMPARE(after.server, typed.server);
            QCOMPARE(after.password, typed.password);
            dialog.close();
        });
        QCOMPARE(Module1::cnSQL().State(), 0);
        // A later run opens the connection with the string that failed.
        QCOMPARE(QueryWindow::run(QStringLiteral("SELECT 1")).text,
                 openFailureMessage(expectedString));
        // The spaces round the server must survive being written to the file and read back.
        QCOMPARE(settings::GetIniValue("Settings", "Server", {}, settings::settingsFilePath(), 256),
                 typed.server);
        QCOMPARE(
            settings::GetIniValue("Settings", "Username", {}, settings::settingsFilePath(), 256),
            typed.user);
        // Looks for the start of the password alone, which holds no character that quoting would
        // alter, so it would be found in a braced value as well.
        QVERIFY(!settingsFile().contains("wrong"));
    }

    void aGoodLoginClosesTheDialogAndIsRememberedWithoutItsPassword()
    {
        withDialog([](QWidget& dialog) {
            type(dialog, goodFields());
            // Clicked directly, not through pressConnect: a good login shows no message, and a
            // timer armed for one would be left waiting.
            QTest::mouseClick(button(dialog, "cmdConnect"), Qt::LeftButton);
        });
        QCOMPARE(Forms::loginForm().result(), int(QDialog::Accepted));
        QVERIFY(!Forms::loginForm().isVisible());
        // A good login leaves the connection closed but holding the new string; the run below
        // opens it with that.
        QCOMPARE(Module1::cnSQL().State(), 0);
        const Fields good = goodFields();
        QCOMPARE(runsInDatabase(), good.database);
        QVERIFY(!settingsFile().contains(good.password.toUtf8()));
        QVERIFY(!settingsFile().contains("PWD"));

        // The second opening shows what the first one saved. The password is not among it, so it
        // has to be typed again before Enter can log in.
        withDialog([&](QWidget& dialog) {
            const Fields shown = fieldsOf(dialog);
            QCOMPARE(shown.server, good.server);
            QCOMPARE(shown.database, good.database);
            QCOMPARE(shown.user, good.user);
            QVERIFY(shown.password.isEmpty());
            // Escape is bound to nothing; Enter presses Connect.
            QTest::keyClick(box(dialog, "txtUser"), Qt::Key_Escape);
            QVERIFY(dialog.isVisible());
            box(dialog, "txtPassword")->setText(good.password);
            QTest::keyClick(box(dialog, "txtPassword"), Qt::Key_Return);
        });
        QCOMPARE(Forms::loginForm().result(), int(QDialog::Accepted));
    }

    void hostileValuesReachTheDriverWhole_data()
    {
        QTest::addColumn<QString>("database");
        // The values hold characters with a meaning of their own in a connection string. Split at
        // its semicolon, "a;UID=postgres" would ask for database "a" as another user.
        for (const char* value :
             {"a;UID=postgres", "b{c", "d}e", "}", "{", "x}};PWD=y", "semi;colon and space"})
            QTest::newRow(value) << QString::fromUtf8(value);
    }
    void hostileValuesReachTheDriverWhole()
    {
        QFETCH(QString, database);
        withDialog([&](QWidget& dialog) {
            type(dialog, {QStringLiteral("127.0.0.1"), database, TestServer::user(),
                          TestServer::password()});
            const Modal::Message message = pressConnect(dialog);
            // The whole value stays one attribute; psqlODBC hands DATABASE over still braced.
            const auto named = [&](const QString& name) {
                return message.text.contains(
                    QStringLiteral("database \"%1\" does not exist").arg(name));
            };
            // The server's refusal quotes the name it was asked for, which shows what arrived.
            // Both forms count: for "b{c" that is "b{c" itself or the braced "{b{c}".
            QVERIFY2(named(database) || named(db::connectionStringValue(database)),
                     qPrintable(message.text));
            dialog.close();
        });
    }

    void connectWhileTheConnectionIsOpenFailsAtSettingTheString()
    {
        const Fields good = goodFields();
        const QString before =
            connectionString(good.server, good.user, good.password, good.database);
        Module1::cnSQL().setConnectionString(before);
        Module1::cnSQL().Open();
        withDialog([&](QWidget& dialog) {
            // otherdb need not exist: the expected error is the one for an object that is already
            // open, raised before a server is asked.
            type(dialog, {good.server, QStringLiteral("otherdb"), good.user, good.password});
            const Modal::Message message = pressConnect(dialog);
            QCOMPARE(message.text,
                     failureMessage(QStringLiteral("Failed to connect to SQL server."),
                                    {db::ObjectOpen, db::Error::objectOpen().description()}));
            dialog.close();
        });
        // The refused string must have changed nothing: the connection is still open and, once
        // closed, the next run opens it with the earlier string. It is closed first because a run
        // opens the connection itself.
        QCOMPARE(Module1::cnSQL().State(), 1);
        Module1::cnSQL().Close();
        QCOMPARE(runsInDatabase(), good.database);
        // Saving does not depend on the string being accepted: otherdb is in the file although the
        // connection never held it.
        QCOMPARE(
            settings::GetIniValue("Settings", "Database", {}, settings::settingsFilePath(), 256),
            QStringLiteral("otherdb"));
    }

    void cancelAndTheCloseBoxSaveNothing()
    {
        // Puts a working string on the connection first, so that the run at the end shows whether
        // either way out of the dialog replaced it.
        Module1::cnSQL().setConnectionString(TestServer::connectionString());
        withDialog([](QWidget& dialog) {
            type(dialog, {QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("u"), {}});
            QTest::mouseClick(button(dialog, "cmdCancel"), Qt::LeftButton);
        });
        withDialog([](QWidget& dialog) {
            // The "s" typed before Cancel must not come back: with nothing saved, reopening shows
            // the default server again.
            QCOMPARE(fieldsOf(dialog).server, QStringLiteral("(local)"));
            type(dialog, {QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("u"), {}});
            dialog.close();
        });
        QVERIFY(!QFile::exists(settings::settingsFilePath()));
        QCOMPARE(runsInDatabase(), TestServer::database());
    }
};

// The dialogs are widgets and need a QApplication, which this macro builds when Qt Widgets is in
// use.
QTEST_MAIN(LoginFormTest)
#include "tst_login_form.moc"
