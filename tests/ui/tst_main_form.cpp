/*
 * Drives the main window through start-up, menu, toolbar, keyboard and resizing, and checks what
 * it then shows. The tests share the window that form() returns and run in declaration order, so
 * window state and the connection string carry over from one to the next. The start-up test needs
 * a connection without a string, which is why it precedes the command test that sets one with a
 * wrong password. Dialogs block the command that opens them, so a handler is armed through Modal
 * first and the results are checked once the command has returned.
 */
#include "Modal.h"
#include "OpenFailure.h"
#include "TestServer.h"
#include "app/Forms.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/common/Failure.h"
#include "ui/login/LoginForm.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

MainForm& form()
{
    return Forms::mainForm();
}

// Searches the window's descendants by object name and type together. A miss gives null, and the
// callers dereference the result directly, so the object names used here must stay in step with
// the form.
template <typename T> T* child(const char* name)
{
    return form().findChild<T*>(QLatin1String(name));
}

// Matches the key stored in the action's data, not its visible text: "run" finds the button
// labelled "Run SQL Query". An unknown key gives null.
QAction* toolbarButton(const QString& key)
{
    for (QAction* action : child<QToolBar>("Toolbar1")->actions())
        if (action->data().toString() == key)
            return action;
    return nullptr;
}

// Runs a command that shows one message box and returns that message.
template <typename Command> Modal::Message messageOf(Command&& command)
{
    // Armed before the command runs and filled while it runs: the box closes before command()
    // returns, so the message is complete by the time it is copied out.
    Modal::Message message;
    Modal::acceptMessage(message);
    command();
    return message;
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing may have made the connection yet.
    void startUpShowsTheQueryWindowBehindTheLoginDialog()
    {
        // Recorded inside the handler, because the dialog exists only while Main() is running, and
        // checked after Main() returns.
        bool mainVisibleBehind = false;
        Modal::whenShown(QStringLiteral("LoginForm"), [&](QWidget& dialog) {
            mainVisibleBehind = form().isVisible() && dialog.parentWidget() == &form();
            const QPoint dialogCentre = dialog.frameGeometry().center();
            // The horizontal and vertical offsets are added: 1 and 2 pixels make 3 and pass, 2 and
            // 2 make 4 and fail.
            QVERIFY((dialogCentre - form().frameGeometry().center()).manhattanLength() < 4);
            dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        });
        Module1::Main();
        QVERIFY(mainVisibleBehind);
        QVERIFY(form().isVisible());
        // The form's own focusWidget() names its focus child even while the window is inactive, so
        // this does not depend on the window being activated.
        QCOMPARE(form().focusWidget(), child<QWidget>("lvResult"));

        // A Run without any login makes the connection with no string, and fails to open it.
        const Modal::Message message = messageOf([] { form().mnuFileRun_Click(); });
        QCOMPARE(message.icon, int(QMessageBox::Critical));
        QCOMPARE(message.text, openFailureMessage(QString()));
    }

    void theWindowHasItsMenuToolbarAndControls()
    {
        QCOMPARE(form().windowTitle(), QStringLiteral("Sarvelo"));
        QVERIFY(!form().windowIcon().isNull());
        auto* menu = child<QMenu>("mnuFile");
        QCOMPARE(menu->title(), QStringLiteral("&File"));
        QStringList items;
        for (QAction* action : menu->actions())
            items << action->objectName() + u'=' + (action->isSeparator() ? "-" : action->text()) +
                         (action->shortcut().isEmpty() ? "" : " shortcut");
        // A shortcut would append " shortcut" to its entry, so this comparison also shows that no
        // menu item has one, besides fixing names, texts and order.
        QCOMPARE(items, QStringList({"mnuFileConnect=Connect ...", "mnuFileTrenn=-",
                                     "mnuFileRun=Run Query", "mnuFileClear=Clear Query",
                                     "mnuTrenn1=-", "mnuFileExit=E&xit"}));

        auto* toolbar = child<QToolBar>("Toolbar1");
        QCOMPARE(toolbar->geometry(), QRect(0, 0, child<QWidget>("client")->width(), 70));
        QStringList buttons;
        for (QAction* action : toolbar->actions()) {
            buttons << action->data().toString() + u'=' + action->text();
            auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QCOMPARE(button->height(), 68);
            QVERIFY(button->width() >= 81);
            // An action without a tooltip of its own falls back on its text, so a button would
            // normally show one. The event is sent synchronously, so the tooltip can be checked
            // straight after it.
            QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(button, &help);
            QVERIFY(!QToolTip::isVisible());
            QVERIFY(!action->icon().pixmap(48, 48).toImage().isNull());
        }
        QCOMPARE(buttons, QStringList({"db=Connect", "run=Run SQL Query", "clear=Clear Query"}));
        QCOMPARE(toolbar->iconSize(), QSize(48, 48));

        QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("SQL Query String:"));
        QCOMPARE(child<QLabel>("Label1")->pos(), QPoint(8, 88));
        QCOMPARE(child<QLineEdit>("txtQuery")->geometry(), QRect(8, 104, 825, 33));
        auto* list = child<ResultList>("lvResult");
        QCOMPARE(list->pos(), QPoint(8, 152));
        QCOMPARE(list->model()->columnCount(), 0);
        QCOMPARE(list->model()->rowCount(), 0);
        // Keyboard focus is reported for the active window alone; without activation
        // QApplication::focusWidget() could be null after the Tab.
        form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>("txtQuery"));
    }

    void theListFollowsTheOuterSize_data()
    {
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QSize>("list");
        // Width: outer less 370 twips; height: outer less 3180 twips, 15 twips a pixel.
        QTest::newRow("design size") << QSize(847, 600) << QSize(822, 388);
        // Width: 1200 x 15 = 18000 twips, less 370 is 17630, and 17630 / 15 = 1175.33, cut to
        // 1175. Height: 13500 less 3180 is 10320, exactly 688 pixels.
        QTest::newRow("larger") << QSize(1200, 900) << QSize(1175, 688);
        QTest::newRow("odd twips") << QSize(501, 401) << QSize(476, 189);
    }
    void theListFollowsTheOuterSize()
    {
        QFETCH(QSize, outer);
        QFETCH(QSize, list);
        form().showNormal();
        // resize() takes the size without the frame, so the frame's share is taken off first. With
        // a frame adding 10 x 30, an outer size of 1200 x 900 asks for 1190 x 870.
        form().resize(outer - (form().frameGeometry().size() - form().size()));
        // The window manager may apply the size later, so the outer size is polled before the list
        // is measured.
        QTRY_COMPARE(form().frameGeometry().size(), outer);
        QCOMPARE(child<ResultList>("lvResult")->size(), list);
    }

    void minimizedOrTooSmallLeavesTheListAsItWas()
    {
        form().showNormal();
        form().resize(900, 700);
        auto* list = child<ResultList>("lvResult");
        // 370 twips are 24.67 pixels; with the fraction cut off, the list ends up 25 pixels
        // narrower than the frame. Waiting for this makes sure the size kept below belongs to the
        // new window size.
        QTRY_COMPARE(list->width(), form().frameGeometry().width() - 25);
        const QSize before = list->size();
        form().showMinimized();
        QTRY_VERIFY(form().isMinimized());
        QCOMPARE(list->size(), before);
        form().showNormal();

        // Below 212 pixels of outer height the height stays while the width still follows.
        form().setMinimumSize(0, 0);
        // 3180 twips are 212 pixels, so at this height the formula for the list's height would go
        // negative, while the width formula still gives a usable value.
        form().resize(600, 150);
        QTRY_COMPARE(form().height(), 150);
        QCOMPARE(list->height(), before.height());
        QCOMPARE(list->width(), form().frameGeometry().width() - 25);
        form().resize(900, 700);
    }

    void toolbarAndMenuReachTheSameCommands()
    {
        auto* query = child<QLineEdit>("txtQuery");
        for (QAction* clear : {toolbarButton("clear"), child<QAction>("mnuFileClear")}) {
            query->setText(QStringLiteral("SELECT 1"));
            clear->trigger();
            QCOMPARE(query->text(), QString());
        }
        for (QAction* connect : {toolbarButton("db"), child<QAction>("mnuFileConnect")}) {
            bool opened = false;
            // Armed again on each pass, since each trigger opens a new dialog. Closing it lets
            // trigger() return.
            Modal::whenShown(QStringLiteral("LoginForm"), [&](QWidget& dialog) {
                opened = true;
                dialog.close();
            });
            connect->trigger();
            QVERIFY(opened);
        }
        // A wrong password makes each run below stop at opening the connection, with a message
        // that can be worked out beforehand from the same string.
        const QString wrong = TestServer::connectionStringWithPassword(QStringLiteral("wrong"));
        Module1::cnSQL().setConnectionString(wrong);
        const QString expected = openFailureMessage(wrong);
        for (QAction* run : {toolbarButton("run"), child<QAction>("mnuFileRun")}) {
            const Modal::Message message = messageOf([run] { run->trigger(); });
            QCOMPARE(message.text, expected);
            QCOMPARE(message.title, QStringLiteral("Sarvelo"));
        }
        // A key that names no command does nothing.
        QAction unknown(QStringLiteral("Run"));
        // Differs from the real key "run" in case alone, so keys must match exactly. With the
        // wrong password still set, a run started here would bring up a message box.
        unknown.setData(QStringLiteral("Run"));
        form().Toolbar1_ButtonClick(unknown);
    }
};

QTEST_MAIN(MainFormTest)
#include "tst_main_form.moc"
