#include "ui/common/DriverWait.h"

#include "ui/common/CloseRequest.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>
#include <optional>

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
    // A thread of Qt's own, as under Windows Qt watches every other thread that posts an event
    // until it ends. The quit is queued, so it reaches the loop even when the call returns
    // before the loop runs.
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}
