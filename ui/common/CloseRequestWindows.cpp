#include "ui/common/CloseRequest.h"

#include "ui/common/ProcessEnd.h"

#include <QCoreApplication>
#include <QWidget>
#include <cstdlib>
#include <windows.h>

namespace {

// The close box sends WM_CLOSE to the window itself, which passes here before Qt queues it.
class CloseMessageFilter : public QAbstractNativeEventFilter {
public:
    explicit CloseMessageFilter(const QWidget& window) : m_window(window) {}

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

} // namespace

CloseRequest::CloseRequest(const QWidget& window)
    : m_filter(std::make_unique<CloseMessageFilter>(window))
{
    QCoreApplication::instance()->installNativeEventFilter(m_filter.get());
}

CloseRequest::~CloseRequest()
{
    QCoreApplication::instance()->removeNativeEventFilter(m_filter.get());
}
