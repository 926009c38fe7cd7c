#include "ui/common/DriverWait.h"

#include "ui/common/CloseRequest.h"

#include <QApplication>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <thread>

namespace {

// Puts the wait pointer up for as long as it lives, whichever way the wait ends.
class WaitPointer {
public:
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

} // namespace

void waitForDriver(const std::function<void()>& call, const QWidget* closeEnds)
{
    const WaitPointer pointer;
    std::optional<CloseRequest> closeRequest;
    if (closeEnds)
        closeRequest.emplace(*closeEnds);
    QEventLoop loop;
    std::exception_ptr failure;
    // The quit is posted, so it reaches the loop even when the call returns before it runs.
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
