#include "ui/common/CloseRequest.h"

// Qt's X11 layer moves the window manager's close request into its own queue of held input
// before any native event filter sees it, so here the request waits with the rest of the
// user's input and takes effect when the call returns.
CloseRequest::CloseRequest(const QWidget&) {}

CloseRequest::~CloseRequest() = default;
