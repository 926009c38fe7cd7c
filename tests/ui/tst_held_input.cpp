#include "FramedScreen.h"
#include "TestServer.h"
#include "app/Forms.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/query/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolBar>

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
        QTRY_VERIFY_WITH_TIMEOUT(form.frameGeometry().size() != form.size(), 10'000);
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
};

int main(int argc, char** argv)
{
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
