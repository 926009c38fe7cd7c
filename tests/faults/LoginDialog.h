#pragma once

#include "Modal.h"

// The login dialog as the user goes through it: opened from the query window, the four fields
// typed, Connect pressed, the dialog closed if it is still open.
namespace LoginDialog {

// The message the Connect showed, if any.
Modal::Message signIn(const QString& server, const QString& database, const QString& user,
                      const QString& password);

} // namespace LoginDialog
