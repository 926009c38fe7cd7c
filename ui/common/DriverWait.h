#pragma once

#include <functional>

class QWidget;

// Runs a call that waits on the driver on a thread of its own while this thread keeps the
// windows painting and answering the platform, with the user's input held back until the call
// returns, as a window thread held by the call itself would hold it. The wait pointer shows
// over the program's windows meanwhile, and every command is held until the call returns. What
// the call throws is thrown here. The session's Quit, and a request to close closeEnds (if
// given), end the process at once, as nothing else could stop the wait.
void waitForDriver(const std::function<void()>& call, const QWidget* closeEnds = nullptr);
