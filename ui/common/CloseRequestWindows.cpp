#include "ui/common/CloseRequest.h"

#include "ui/common/ProcessEnd.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>
#include <windows.h>

namespace {

HWND watchedWindow = nullptr;

// A WM_CLOSE posted to the window (taskkill without /F, a task manager's end) is taken from the
// queue by Qt's event dispatcher and set aside with the user's input before any filter sees
// it; this hook sees every message as it is taken.
LRESULT CALLBACK onMessageTaken(int code, WPARAM removed, LPARAM message)
{
    const auto* msg = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && removed == PM_REMOVE && msg->message == WM_CLOSE &&
        msg->hwnd == watchedWindow)
        endAsAsked();
    return CallNextHookEx(nullptr, code, removed, message);
}

} // namespace

// The close box sends WM_CLOSE to the window itself, which passes the native filter before Qt
// queues it; a posted one only the hook sees.
class CloseRequest::Watch : public QAbstractNativeEventFilter {
public:
    explicit Watch(const QWidget& window)
        : m_window(window),
          m_hook(SetWindowsHookExW(WH_GETMESSAGE, onMessageTaken, nullptr, GetCurrentThreadId()))
    {
        watchedWindow = reinterpret_cast<HWND>(window.internalWinId());
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Watch() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
        watchedWindow = nullptr;
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_CLOSE &&
            msg->hwnd == reinterpret_cast<HWND>(m_window.internalWinId()))
            endAsAsked();
        return false;
    }

private:
    const QWidget& m_window;
    HHOOK m_hook;
};

CloseRequest::CloseRequest(const QWidget& window) : m_watch(std::make_unique<Watch>(window)) {}

CloseRequest::~CloseRequest() = default;
