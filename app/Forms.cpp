#include "app/Forms.h"

#include "ui/login/LoginForm.h"
#include "ui/query/MainForm.h"

namespace Forms {

// Never deleted: the windows live as long as the process, which ends without tearing them
// down.
MainForm& mainForm()
{
    static MainForm* const instance = new MainForm;
    return *instance;
}

LoginForm& loginForm()
{
    static LoginForm* const instance = new LoginForm;
    return *instance;
}

} // namespace Forms
