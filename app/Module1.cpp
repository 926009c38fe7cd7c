/*
 * Brings up the two windows in a fixed order and owns the connection that the rest of the program
 * shares.
 */
#include "app/Module1.h"

#include "app/Forms.h"
#include "app/XPStyle.h"
#include "db/Connection.h"
#include "ui/login/LoginForm.h"
#include "ui/query/MainForm.h"

namespace Module1 {

void Main()
{
    XPStyle::InitCommonControls();
    Forms::mainForm().show();
    Forms::loginForm().showModal(Forms::mainForm());
}

db::Connection& cnSQL()
{
    static db::Connection connection;
    return connection;
}

} // namespace Module1
