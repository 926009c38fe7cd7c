#include "app/PaintingThreads.h"

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

namespace {

// Long enough for a loaded machine to start a thread, short enough not to hold the start-up.
constexpr int startMilliseconds = 10'000;

} // namespace

void keepPaintingThreadsStarted()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // An idle pool thread would otherwise end after half a minute, and painting would need a
    // new one the next time.
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until every task has one, so the pool starts a thread for each.
    // The semaphores are shared with the tasks: a task the pool could not start at once may run
    // after this function has returned.
    const int threads = pool->maxThreadCount();
    const auto started = std::make_shared<QSemaphore>();
    const auto released = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i) {
        pool->start([started, released] {
            started->release();
            released->acquire();
        });
    }
    started->tryAcquire(threads, startMilliseconds);
    released->release(threads);
}
