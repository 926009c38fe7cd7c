#include "ui/common/DriverWait.h"

#include "ui/common/CloseRequest.h"
#include "ui/common/CommandQueue.h"
#include "ui/common/ProcessEnd.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <optional>

namespace {

// The thread every call runs on, started with the first and left running until the process
// ends: under Wine a process whose driver calls had signed in on a thread since ended hung in
// its own end. A thread of Qt's own, as under Windows Qt watches every other thread that posts
// an event until it ends.
QObject& driverThread()
{
    static QObject* const context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("driver calls"));
        thread->start();
        auto* object = new QObject;
        object->moveToThread(thread);
        return object;
    }();
    return *context;
}

// Puts the wait pointer up for as long as it lives, whichever way the wait ends.
class WaitPointer {
public:
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

// A session that ends (an X session manager's "Die", Windows's WM_ENDSESSION) asks the
// application to quit, which makes every event loop return at once, the wait's too, long before
// the call it waits for: the process ends instead.
class QuitWatch : public QObject {
public:
    QuitWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~QuitWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    QuitWatch(const QuitWatch&) = delete;
    QuitWatch& operator=(const QuitWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            endAsAsked();
        return false;
    }
};

} // namespace

void waitForDriver(const std::function<void()>& call, const QWidget* closeEnds)
{
    const WaitPointer pointer;
    const CommandQueue::Hold commandsHeld;
    const QuitWatch quitEnds;
    std::optional<CloseRequest> closeRequest;
    if (closeEnds)
        closeRequest.emplace(*closeEnds);
    QEventLoop loop;
    std::exception_ptr failure;
    bool done = false;
    // The quit is queued, so that it reaches the loop even when the call returns before the
    // loop runs. Only that quit ends the wait: the call still uses what lives here.
    QMetaObject::invokeMethod(
        &driverThread(),
        [&] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(
                &loop,
                [&] {
                    done = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    while (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (failure)
        std::rethrow_exception(failure);
}
