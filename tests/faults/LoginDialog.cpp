/*
 * Signs in through the window's own Connect action: a handler for the form is registered first,
 * then the action runs, and the handler fills in the fields and clicks the button. The handler
 * writes to a local of signIn by reference, so it is disarmed before signIn returns.
 */
#include "LoginDialog.h"

#include "app/Forms.h"
#include "ui/query/MainForm.h"

#include <QLineEdit>
#include <QPushButton>

namespace LoginDialog {

Modal::Message signIn(const QString& server, const QString& database, const QString& user,
                      const QString& password)
{
    Modal::Message message;
    Modal::whenShown(QStringLiteral("LoginForm"), [&](QWidget& dialog) {
        const auto type = [&dialog](const char* box, const QString& text) {
            dialog.findChild<QLineEdit*>(QLatin1String(box))->setText(text);
        };
        type("txtServer", server);
        type("txtDatabase", database);
        type("txtUser", user);
        type("txtPassword", password);
        Modal::acceptMessage(message);
        dialog.findChild<QPushButton*>(QStringLiteral("cmdConnect"))->click();
        dialog.close();
    });
    Forms::mainForm().mnuFileConnect_Click();
    Modal::disarm();
    return message;
}

} // namespace LoginDialog
