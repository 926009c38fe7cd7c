#include "ui/query/MainForm.h"

#include "app/Forms.h"
#include "ui/common/CommandQueue.h"
#include "ui/common/Failure.h"
#include "ui/common/Icons.h"
#include "ui/common/ProcessEnd.h"
#include "ui/login/LoginForm.h"
#include "ui/query/ResultList.h"
#include "ui/query/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace {

QFont tahoma(qreal points)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(points);
    return font;
}

// The list refuses a negative size; the resize then leaves that dimension as it was.
int listExtent(float twips)
{
    if (twips < 0)
        throw std::out_of_range("a list cannot be smaller than nothing");
    return toPixels(twips);
}

// The toolbar is docked along the top of the client area, so it is always as wide as it.
class ClientArea : public QWidget {
public:
    using QWidget::QWidget;
    QWidget* dockedTop = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (dockedTop)
            dockedTop->resize(width(), dockedTop->height());
    }
};

// Qt shows a tool button's caption as its tool tip when it has none; these buttons have none.
class NoToolTips : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::ToolTip || QObject::eventFilter(watched, event);
    }
};

} // namespace

MainForm::MainForm()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Sarvelo"));
    setWindowIcon(iconOfAllSizes(QStringLiteral("mainform")));
    setFont(tahoma(8.25));

    auto* client = new ClientArea(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    buildMenu();
    buildToolbar(client);
    client->dockedTop = Toolbar1;

    Label1 = new QLabel(QStringLiteral("SQL Query String:"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 88, std::max(87, Label1->sizeHint().width()), 13);

    txtQuery = new QLineEdit(client);
    txtQuery->setObjectName(QStringLiteral("txtQuery"));
    txtQuery->setFont(tahoma(9.75));
    txtQuery->setGeometry(8, 104, 825, 33);
    // A line edit cuts its text at 32,767 characters unless told otherwise; a statement is run
    // whole, however long.
    txtQuery->setMaxLength(std::numeric_limits<int>::max());

    lvResult = new ResultList(client);
    lvResult->setObjectName(QStringLiteral("lvResult"));
    lvResult->setFont(tahoma(9.75));
    lvResult->setGeometry(8, 152, 481, 401);

    setTabOrder(lvResult, txtQuery);
    lvResult->setFocus();

    // 12705 x 8670 twips of client area, below the menu bar.
    resize(847, 578 + menuBar()->sizeHint().height());
}

void MainForm::buildMenu()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const auto item = [this](const char* name, const QString& caption,
                             void (MainForm::*command)()) {
        QAction* action = mnuFile->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, command] {
            CommandQueue::carryOut([this, command] { (this->*command)(); });
        });
        return action;
    };
    const auto separator = [this](const char* name) {
        QAction* action = mnuFile->addSeparator();
        action->setObjectName(QLatin1String(name));
        return action;
    };
    mnuFileConnect =
        item("mnuFileConnect", QStringLiteral("Connect ..."), &MainForm::mnuFileConnect_Click);
    mnuFileTrenn = separator("mnuFileTrenn");
    mnuFileRun = item("mnuFileRun", QStringLiteral("Run Query"), &MainForm::mnuFileRun_Click);
    mnuFileClear =
        item("mnuFileClear", QStringLiteral("Clear Query"), &MainForm::mnuFileClear_Click);
    mnuTrenn1 = separator("mnuTrenn1");
    mnuFileExit = item("mnuFileExit", QStringLiteral("E&xit"), &MainForm::mnuFileExit_Click);
}

void MainForm::buildToolbar(QWidget* client)
{
    for (const char* key : {"db", "run", "clear"})
        ImageList1.insert(QLatin1String(key), toolbarImage(QLatin1String(key)));

    Toolbar1 = new QToolBar(client);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(48, 48));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setGeometry(0, 0, 847, 70);
    const std::array<std::pair<const char*, const char*>, 3> buttons = {
        {{"db", "Connect"}, {"run", "Run SQL Query"}, {"clear", "Clear Query"}}};
    auto* noToolTips = new NoToolTips(Toolbar1);
    for (const auto& [key, caption] : buttons) {
        QAction* button =
            Toolbar1->addAction(ImageList1.value(QLatin1String(key)), QLatin1String(caption));
        button->setData(QLatin1String(key));
        // 2143 x 1799 HIMETRIC, that is 81 x 68 pixels.
        QWidget* widget = Toolbar1->widgetForAction(button);
        // Where Tahoma is missing a wider font takes its place; the caption must still fit.
        widget->setFixedSize(std::max(81, widget->sizeHint().width()), 68);
        widget->installEventFilter(noToolTips);
    }
    connect(Toolbar1, &QToolBar::actionTriggered, this, [this](QAction* button) {
        CommandQueue::carryOut([this, button] { Toolbar1_ButtonClick(*button); });
    });
}

void MainForm::Toolbar1_ButtonClick(const QAction& button)
{
    const QString key = button.data().toString();
    if (key == QLatin1String("db"))
        mnuFileConnect_Click();
    else if (key == QLatin1String("run"))
        mnuFileRun_Click();
    else if (key == QLatin1String("clear"))
        mnuFileClear_Click();
}

void MainForm::mnuFileConnect_Click()
{
    Forms::loginForm().showModal(*this);
}

void MainForm::mnuFileClear_Click()
{
    txtQuery->setText(QString());
}

void MainForm::mnuFileExit_Click()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->close();
    endAsAsked();
}

void MainForm::Form_Resize()
{
    if (isMinimized())
        return;
    skipOnFailure([&] {
        const float width = toTwips(frameGeometry().width()) - toTwips(lvResult->x()) - 250.0f;
        lvResult->resize(listExtent(width), lvResult->height());
    });
    skipOnFailure([&] {
        // The list's top in the client area, which starts with the docked toolbar.
        const float height = toTwips(frameGeometry().height()) - toTwips(lvResult->y()) - 900.0f;
        lvResult->resize(lvResult->width(), listExtent(height));
    });
}

void MainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// Under X11 the outer size is known only once the window manager has framed the window, which
// moves it without resizing it: the list is laid out again from the frame that has arrived.
void MainForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    Form_Resize();
}

void MainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void MainForm::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // A fill waiting in its yield must never resume on a window that has gone.
    if (m_filling) {
        hide();
        endAsAsked();
    }
}
