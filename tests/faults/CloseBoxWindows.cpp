#include "CloseBox.h"

#include <QWidget>
#include <cstdio>
#include <thread>
#include <windows.h>

namespace CloseBox {

// What a click on the close box, and Wine's answer to a window manager's close request, post.
void press(const QWidget& window)
{
    PostMessageW(reinterpret_cast<HWND>(window.winId()), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void postClose(const QWidget& window)
{
    PostMessageW(reinterpret_cast<HWND>(window.winId()), WM_CLOSE, 0, 0);
}

// At logoff the system asks every top-level window whether the session may end and then tells
// it that it ends, each sent from outside the window's thread.
void endSession(const QWidget& window)
{
    const HWND handle = reinterpret_cast<HWND>(window.winId());
    std::thread([handle] {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(handle, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5'000,
                            &result);
        SendMessageTimeoutW(handle, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5'000,
                            &result);
    }).detach();
}

// Windows marks a window "Not Responding" when IsHungAppWindow says so; the message sent with a
// timeout is what the system's own check waits for.
void askWhetherItAnswers(const QWidget& window)
{
    const HWND handle = reinterpret_cast<HWND>(window.winId());
    std::thread([handle] {
        DWORD_PTR result = 0;
        const bool answers =
            !IsHungAppWindow(handle) &&
            SendMessageTimeoutW(handle, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1'000, &result) != 0;
        std::puts(answers ? "answers" : "hung");
        std::fflush(stdout);
    }).detach();
}

} // namespace CloseBox
