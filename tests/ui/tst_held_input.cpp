#include "FramedScreen.h"
#include "Listener.h"
#include "LoginDialog.h"
#include "Modal.h"
#include "TestServer.h"
#include "app/Forms.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/common/MessageBox.h"
#include "ui/query/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <xcb/xcb.h>

namespace {

FramedScreen* screen = nullptr;
QString screenProblem;

QLineEdit& statementBox()
{
    return *Forms::mainForm().findChild<QLineEdit*>(QStringLiteral("txtQuery"));
}

// Where a click on the toolbar's Clear Query button lands, on the screen.
QPoint clearButtonCentre()
{
    const auto* toolbar = Forms::mainForm().findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    for (QAction* action : toolbar->actions())
        if (action->data().toString() == QLatin1String("clear")) {
            const QWidget* button = toolbar->widgetForAction(action);
            return button->mapToGlobal(button->rect().center());
        }
    qFatal("The toolbar has no Clear Query button");
}

constexpr const char* closeBoxChild = "--close-box-during-a-held-run";

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t rootOf(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Whether the window manager has put the window in a frame of its own, asked of the X server:
// Qt reads a window's frame margins once after each configure event and keeps them, so its
// frame geometry can miss a frame that came after the last one.
bool framedByWindowManager(const QWidget& window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
        connection, xcb_query_tree(connection, xcb_window_t(window.winId())), nullptr);
    const bool framed = tree && tree->parent != tree->root;
    std::free(tree);
    xcb_disconnect(connection);
    return framed;
}

// The window manager's own way to close a window, the one its close box and a task bar's take.
void askWindowManagerToClose(const QWidget& window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = atomNamed(connection, "_NET_CLOSE_WINDOW");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // asked for by the user, through a pager or task bar
    // Checked, so that the request has reached the server before the connection closes.
    std::free(xcb_request_check(connection,
                                xcb_send_event_checked(connection, 0, rootOf(connection),
                                                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                                                       reinterpret_cast<const char*>(&message))));
    xcb_disconnect(connection);
}

// Asks the window whether it is alive, as a window manager does, from a connection of its own,
// and gives the milliseconds it took to answer, or -1 when no answer came within two seconds.
qint64 pingMilliseconds(xcb_window_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = rootOf(connection);
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atomNamed(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atomNamed(connection, "_NET_WM_PING");
    constexpr std::uint32_t stamp = 424242;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    QElapsedTimer waited;
    waited.start();
    qint64 answered = -1;
    while (answered < 0 && !waited.hasExpired(2'000)) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (reply->window == root && reply->data.data32[0] == ping &&
                reply->data.data32[1] == stamp)
                answered = waited.elapsed();
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return answered;
}

// The start-up login cancelled, a run that fails as nothing was signed in to, and then the
// sign-in: the shared connection is made inside a wait, after the first wait began.
bool signInAfterACancelledLogin(MainForm& form)
{
    Modal::whenShown(QStringLiteral("LoginForm"), [](QWidget& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    Module1::Main();
    Modal::Message failed;
    Modal::acceptMessage(failed);
    form.mnuFileRun_Click();
    Modal::disarm();
    return failed.shown && !LoginDialog::signIn(QStringLiteral("127.0.0.1"), TestServer::database(),
                                                TestServer::user(), TestServer::password())
                                .shown;
}

// In a process of its own, as it ends: signs in (at once, or in the order of commands named),
// starts a run the server holds and has the window manager close the query window a moment
// into it.
int closeBoxDuringAHeldRun(const QByteArray& order)
{
    MainForm& form = Forms::mainForm();
    if (order == "after a cancelled login") {
        if (!signInAfterACancelledLogin(form))
            return 4;
    } else {
        Module1::cnSQL().setConnectionString(TestServer::connectionString());
        form.show();
    }
    // A window manager closes only the windows it has framed.
    if (!QTest::qWaitForWindowExposed(&form) ||
        !QTest::qWaitFor([&form] { return framedByWindowManager(form); }, 10'000))
        return 2;
    statementBox().setText(QStringLiteral("SELECT COUNT(*) AS n FROM pg_sleep(10)"));
    QTimer::singleShot(800, [&form] {
        std::puts("asked");
        std::fflush(stdout);
        askWindowManagerToClose(form);
    });
    form.mnuFileRun_Click();
    std::puts("resumed");
    std::fflush(stdout);
    return 3;
}

} // namespace

// Keys and clicks made while the server holds a run, sent through the X server as a user's are:
// offscreen windows take no input from the platform.
class HeldInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!screenProblem.isEmpty())
            QSKIP(qPrintable(screenProblem));
        QVERIFY2(screen->windowManagerProblem().isEmpty(),
                 qPrintable(screen->windowManagerProblem()));
        Module1::cnSQL().setConnectionString(TestServer::connectionString());
        MainForm& form = Forms::mainForm();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(framedByWindowManager(form), 10'000);
        QTRY_VERIFY(form.isActiveWindow());
        statementBox().setFocus();
    }

    // Typed text, a click on Clear Query and more text, all during the hold: nothing changes
    // until the call returns, then each takes effect in the order it was made.
    void keysAndAClickDuringAHeldRunTakeEffectAfterItInOrder()
    {
        const QString statement = QStringLiteral("SELECT COUNT(*) AS n FROM pg_sleep(4)");
        statementBox().setText(statement);
        const QPoint clear = clearButtonCentre();
        QProcess user;
        QString duringHold;
        QTimer::singleShot(800, [&] {
            user.start(QStringLiteral("xdotool"),
                       {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"),
                        QStringLiteral("End"), QStringLiteral("a"), QStringLiteral("b"),
                        QStringLiteral("mousemove"), QString::number(clear.x()),
                        QString::number(clear.y()), QStringLiteral("click"), QStringLiteral("1"),
                        QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"),
                        QStringLiteral("c"), QStringLiteral("d")});
        });
        QTimer::singleShot(3'200, [&] {
            duringHold = user.state() == QProcess::NotRunning
                             ? statementBox().text()
                             : QStringLiteral("<xdotool had not finished>");
        });
        Forms::mainForm().mnuFileRun_Click();

        QCOMPARE(user.exitStatus(), QProcess::NormalExit);
        QCOMPARE(user.exitCode(), 0);
        QCOMPARE(duringHold, statement);
        QTRY_COMPARE(statementBox().text(), QStringLiteral("cd"));
        QCOMPARE(Module1::cnSQL().State(), 0);
    }

    void theWindowAnswersTheWindowManagersPingDuringAHeldRun()
    {
        MainForm& form = Forms::mainForm();
        statementBox().setText(QStringLiteral("SELECT COUNT(*) AS n FROM pg_sleep(3)"));
        std::atomic<qint64> answered = -2;
        std::thread windowManager;
        QTimer::singleShot(1'000, [&] {
            windowManager = std::thread(
                [&, window = xcb_window_t(form.winId())] { answered = pingMilliseconds(window); });
        });
        form.mnuFileRun_Click();
        windowManager.join();
        QVERIFY2(answered >= 0 && answered < 500,
                 qPrintable(QStringLiteral("the ping was answered after %1 ms").arg(answered)));
    }

    void theCloseBoxDuringAHeldRunEndsTheProcessAtOnce_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::newRow("signed in") << QByteArray("signed in");
        // Each of these once crashed the process a few seconds after the close, or left it
        // waiting for the call: the static objects made after the first wait were destroyed
        // under it.
        for (int time = 1; time <= 3; ++time)
            QTest::addRow("after a cancelled login and a failed run, %d", time)
                << QByteArray("after a cancelled login");
    }
    // The dialog is modal, so its close box during its own trial sign-in waits with the other
    // input; the failure message then comes first, over the dialog, and the close comes to
    // nothing, as when the call held the window.
    void theLoginDialogsCloseBoxDuringItsTrialSignInComesToNothing()
    {
        const Listener silent(Listener::Mode::Silent);
        const QByteArray port = qgetenv("PGPORT");
        qputenv("PGPORT", QByteArray::number(silent.port()));
        bool framed = false;
        bool asked = false;
        bool openAtMessage = false;
        bool openAfterMessage = false;
        QString message;
        Modal::whenShown(QStringLiteral("LoginForm"), [&](QWidget& dialog) {
            framed = QTest::qWaitFor([&] { return framedByWindowManager(dialog); }, 10'000);
            if (!framed) {
                dialog.close();
                return;
            }
            for (const auto& [box, text] : {std::pair{"txtServer", QStringLiteral("127.0.0.1")},
                                            {"txtDatabase", TestServer::database()},
                                            {"txtUser", TestServer::user()},
                                            {"txtPassword", TestServer::password()}})
                dialog.findChild<QLineEdit*>(QLatin1String(box))->setText(text);
            QTimer::singleShot(1'000, [&] {
                askWindowManagerToClose(dialog);
                asked = true;
            });
            // Read as a user would, for a while: the input held meanwhile comes in under it.
            setBeforeEachMessage([&](const QString& text) {
                message = text;
                openAtMessage = dialog.isVisible();
                QTimer::singleShot(500, [] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                        box->accept();
                });
            });
            dialog.findChild<QPushButton*>(QStringLiteral("cmdConnect"))->click();
            openAfterMessage = dialog.isVisible();
            dialog.close();
        });
        Forms::mainForm().mnuFileConnect_Click();
        setBeforeEachMessage({});
        Modal::disarm();
        qputenv("PGPORT", port);

        QVERIFY2(framed, "the window manager did not frame the login dialog within 10 s");
        QVERIFY(asked);
        QVERIFY2(message.startsWith(QStringLiteral("Failed to connect to SQL server.")),
                 qPrintable(message));
        QVERIFY(openAtMessage);
        QVERIFY(openAfterMessage);
    }

    // The process ends at once, as Exit during a fill ends it: nothing else could end the wait.
    // What the child prints to its error output is read too: nothing there may look like a
    // crash.
    void theCloseBoxDuringAHeldRunEndsTheProcessAtOnce()
    {
        QFETCH(QByteArray, order);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(closeBoxChild), QString::fromLatin1(order)});
        QVERIFY(child.waitForStarted());
        QElapsedTimer sinceAsked;
        QByteArray output;
        while (!child.waitForFinished(10)) {
            output += child.readAllStandardOutput();
            if (!sinceAsked.isValid() && output.contains("asked"))
                sinceAsked.start();
            QVERIFY2(child.state() == QProcess::NotRunning || !sinceAsked.isValid() ||
                         sinceAsked.elapsed() < 5'000,
                     "the child still ran 5 s after the window manager was asked to close it");
        }
        output += child.readAllStandardOutput();
        const qint64 ended = sinceAsked.isValid() ? sinceAsked.elapsed() : -1;
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(output.contains("asked"), output.constData());
        QVERIFY2(!output.contains("resumed"), output.constData());
        QVERIFY2(!errors.contains("X11"), errors.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(
            ended < 1'000,
            qPrintable(QStringLiteral("the process ended %1 ms after the request").arg(ended)));
    }
};

int main(int argc, char** argv)
{
    // The child shows its window on the test's own display, which it inherits.
    if (argc > 2 && std::strcmp(argv[1], closeBoxChild) == 0) {
        const QByteArray order = argv[2];
        QApplication application(argc, argv);
        return closeBoxDuringAHeldRun(order);
    }
    FramedScreen framed;
    screenProblem = framed.start();
    if (screenProblem.isEmpty()) {
        screen = &framed;
        framed.useForApplication();
    }
    QApplication application(argc, argv);
    HeldInputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_held_input.moc"
