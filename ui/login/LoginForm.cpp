#include "ui/login/LoginForm.h"

#include "app/Module1.h"
#include "db/Connection.h"
#include "settings/INIModul.h"
#include "ui/common/CommandQueue.h"
#include "ui/common/DriverWait.h"
#include "ui/common/Failure.h"
#include "ui/common/Icons.h"
#include "ui/common/MessageBox.h"
#include "ui/login/CentredOverOwner.h"
#include "ui/login/ConnectionString.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <limits>

namespace {

const QString settingsSection = QStringLiteral("Settings");

// Trims spaces only, as a blank field is one of nothing but spaces.
bool holdsOnlySpaces(const QString& text)
{
    // Empty text counts as blank too, since all_of is true for an empty range; a tab does not.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

void writeSetting(const QString& key, const QString& value)
{
    settings::WritePrivateProfileStringA(
        settingsSection.toLocal8Bit().constData(), key.toLocal8Bit().constData(),
        value.toLocal8Bit().constData(),
        settings::settingsFilePathToWrite().toLocal8Bit().constData());
}

QString readSetting(const QString& path, const QString& key, const QString& defaultValue)
{
    return settings::GetIniValue(settingsSection, key, defaultValue, path, 256);
}

QLineEdit* textBox(QWidget* parent, const char* name, QRect geometry)
{
    // The parent widget owns the box and deletes it, so the form can keep a plain pointer.
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    // A line edit stops at 32,767 characters unless told otherwise; these boxes set no limit.
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

} // namespace

LoginForm::LoginForm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("Server Login"));
    setWindowIcon(iconOfAllSizes(QStringLiteral("loginform")));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);
    // 4905 x 3060 twips; every position below is the twip layout at 15 twips a pixel.
    setFixedSize(327, 204);

    const std::array<const char*, 4> captions = {
        "SQL Server:", "Database:", "Username:", "Password:"};
    const std::array<QRect, 4> labelGeometry = {QRect(16, 28, 58, 13), QRect(16, 60, 50, 13),
                                                QRect(16, 92, 52, 13), QRect(16, 124, 50, 13)};
    for (size_t i = 0; i < Label1.size(); ++i) {
        Label1[i] = new QLabel(QString::fromLatin1(captions[i]), this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        // Where Tahoma is missing a wider font takes its place; the caption must still fit.
        QRect geometry = labelGeometry[i];
        geometry.setWidth(std::min(72, std::max(geometry.width(), Label1[i]->sizeHint().width())));
        Label1[i]->setGeometry(geometry);
    }
    txtServer = textBox(this, "txtServer", QRect(88, 24, 225, 25));
    txtDatabase = textBox(this, "txtDatabase", QRect(88, 56, 225, 25));
    txtUser = textBox(this, "txtUser", QRect(88, 88, 225, 25));
    txtPassword = textBox(this, "txtPassword", QRect(88, 120, 225, 25));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    cmdCancel = button(this, "cmdCancel", QStringLiteral("Cancel"), QRect(232, 168, 81, 25));
    cmdConnect = button(this, "cmdConnect", QStringLiteral("Connect"), QRect(144, 168, 81, 25));
    cmdConnect->setDefault(true);

    setTabOrder(txtServer, txtDatabase);
    setTabOrder(txtDatabase, txtUser);
    setTabOrder(txtUser, txtPassword);
    setTabOrder(txtPassword, cmdCancel);
    setTabOrder(cmdCancel, cmdConnect);

    connect(cmdConnect, &QPushButton::clicked, this,
            [this] { CommandQueue::carryOut([this] { cmdConnect_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this,
            [this] { CommandQueue::carryOut([this] { cmdCancel_Click(); }); });
}

void LoginForm::showModal(QWidget& owner)
{
    if (parentWidget() != &owner)
        setParent(&owner, windowFlags());
    Form_Load();
    // The dialog's own window only: asking a widget for its native window with winId() makes
    // its siblings, the query window's menu bar and central area, native windows too.
    create();
    CentredOverOwner centred(*this, owner);
    exec();
}

void LoginForm::Form_Load()
{
    // One file for the three, even where this user's own file appears between two reads.
    const QString path = settings::settingsFilePath();
    txtServer->setText(readSetting(path, QStringLiteral("Server"), QStringLiteral("(local)")));
    txtDatabase->setText(readSetting(path, QStringLiteral("Database"), QString()));
    txtUser->setText(readSetting(path, QStringLiteral("Username"), QString()));
    txtPassword->clear();
    txtServer->setFocus();
}

// Each step is guarded by itself, so a message that cannot be shown still leaves Connect enabled.
// The cursor is reset first because the message blocks until it is closed.
void LoginForm::refuseConnect(const QString& message)
{
    skipOnFailure([&] { unsetCursor(); });
    skipOnFailure([&] { showMessage(this, QMessageBox::Information, message); });
    skipOnFailure([&] { cmdConnect->setEnabled(true); });
}

void LoginForm::cmdConnect_Click()
{
    skipOnFailure([&] { cmdConnect->setEnabled(false); });
    skipOnFailure([&] { setCursor(Qt::WaitCursor); });
    const std::array<std::pair<const QLineEdit*, QString>, 3> checks = {{
        {txtServer, QStringLiteral("Please enter a valid SQL Server address!")},
        {txtDatabase, QStringLiteral("Please enter a valid database name!")},
        {txtUser, QStringLiteral("Please enter a valid user name!")},
    }};
    for (const auto& [box, message] : checks) {
        bool blank = false;
        skipOnFailure([&] { blank = holdsOnlySpaces(box->text()); });
        // A blank field ends the Connect, whether or not its message could be shown.
        if (blank) {
            refuseConnect(message);
            return;
        }
    }
    skipOnFailure([&] { writeSetting(QStringLiteral("Server"), txtServer->text()); });
    skipOnFailure([&] { writeSetting(QStringLiteral("Database"), txtDatabase->text()); });
    skipOnFailure([&] { writeSetting(QStringLiteral("Username"), txtUser->text()); });

    try {
        Module1::cnSQL().setConnectionString(connectionString(
            txtServer->text(), txtUser->text(), txtPassword->text(), txtDatabase->text()));
        waitForDriver([] {
            Module1::cnSQL().Open();
            Module1::cnSQL().Close();
        });
        unsetCursor();
        cmdConnect->setEnabled(true);
        accept();
    } catch (...) {
        const Failure failure = currentFailure();
        unsetCursor();
        showMessage(this, QMessageBox::Critical,
                    failureMessage(QStringLiteral("Failed to connect to SQL server."), failure));
        cmdConnect->setEnabled(true);
    }
}

void LoginForm::cmdCancel_Click()
{
    reject();
}

void LoginForm::keyPressEvent(QKeyEvent* event)
{
    // No button answers Escape: the dialog closes only by its buttons or its close box.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Other keys must reach QDialog, which turns Return into a press of the default button; Escape
    // would make it reject the dialog.
    QDialog::keyPressEvent(event);
}
