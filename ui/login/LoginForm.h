#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// "Server Login": names server, database, user and password, remembers all but the password,
// and proves the connection string on the shared connection before closing.
class LoginForm : public QDialog {
    Q_OBJECT
public:
    LoginForm();

    // Loads the fields afresh, opens centred over the owner and waits until the dialog has
    // closed.
    void showModal(QWidget& owner);

    void cmdConnect_Click();
    void cmdCancel_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    // What a Connect stopped by a blank field does, each step skipped if it fails.
    void refuseConnect(const QString& message);

    std::array<QLabel*, 4> Label1;
    QLineEdit* txtServer;
    QLineEdit* txtDatabase;
    QLineEdit* txtUser;
    QLineEdit* txtPassword;
    QPushButton* cmdCancel;
    QPushButton* cmdConnect;
};
