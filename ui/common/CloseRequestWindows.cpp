#include "ui/common/CloseRequest.h"

#include "ui/common/ProcessEnd.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>
#include <cstdlib>
#include <windows.h>

// The close box sends WM_CLOSE to the window itself, which passes here before Qt queues it.
class CloseRequest::Watch : public QAbstractNativeEventFilter {
public:
    explicit Watch(const QWidget& window) : m_window(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Watch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_CLOSE &&
            msg->hwnd == reinterpret_cast<HWND>(m_window.internalWinId()))
            endProcessNow(EXIT_SUCCESS);
        return false;
    }

private:
    const QWidget& m_window;
};

CloseRequest::CloseRequest(const QWidget& window) : m_watch(std::make_unique<Watch>(window)) {}

CloseRequest::~CloseRequest() = default;
