#include "app/Module1.h"

#include "app/Forms.h"
#include "app/XPStyle.h"
#include "db/Connection.h"
#include "ui/login/LoginForm.h"
#include "ui/query/MainForm.h"

#include <memory>

namespace Module1 {

namespace {

std::unique_ptr<db::Connection>& connectionSlot()
{
    static std::unique_ptr<db::Connection> connection;
    return connection;
}

} // namespace

void Main()
{
    XPStyle::InitCommonControls();
    Forms::mainForm().show();
    Forms::loginForm().showModal(Forms::mainForm());
}

db::Connection& cnSQL()
{
    auto& slot = connectionSlot();
    if (!slot)
        slot = std::make_unique<db::Connection>();
    return *slot;
}

bool cnSQLExists()
{
    return connectionSlot() != nullptr;
}

} // namespace Module1
