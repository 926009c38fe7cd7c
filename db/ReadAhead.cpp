#include "db/ReadAhead.h"

#include <atomic>
#include <chrono>

namespace db {

namespace {

// Enough to ride out an uneven fetch, few enough that memory does not run ahead of the list.
constexpr size_t mostReadyBatches = 3;

std::atomic<qint64> takerNanoseconds{0};
std::atomic<qint64> takerWaits{0};
std::atomic<qint64> workerNanoseconds{0};
std::atomic<qint64> workerWaits{0};

// Waits on the condition until the predicate holds, adding the time to the totals if it had
// to wait at all.
template <typename Predicate>
void timedWait(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
               Predicate predicate, std::atomic<qint64>& nanoseconds, std::atomic<qint64>& waits)
{
    if (predicate())
        return;
    const auto start = std::chrono::steady_clock::now();
    condition.wait(lock, predicate);
    nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
    ++waits;
}

} // namespace

ReadAhead::ReadAhead(BatchReader& reader)
    : m_reader(reader), m_batchRows(reader.batchRows()), m_worker([this] { work(); })
{
}

ReadAhead::~ReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_roomChanged.notify_one();
    m_worker.join();
}

std::unique_ptr<RowBatch> ReadAhead::next(std::unique_ptr<RowBatch> spent)
{
    std::unique_lock lock(m_mutex);
    if (spent)
        m_spent.push_back(std::move(spent));
    timedWait(
        m_readyChanged, lock, [this] { return !m_ready.empty(); }, takerNanoseconds, takerWaits);
    std::unique_ptr<RowBatch> batch = std::move(m_ready.front());
    m_ready.pop_front();
    lock.unlock();
    m_roomChanged.notify_one();
    return batch;
}

void ReadAhead::work()
{
    for (;;) {
        std::unique_ptr<RowBatch> batch;
        {
            std::unique_lock lock(m_mutex);
            timedWait(
                m_roomChanged, lock,
                [this] { return m_stopping || m_ready.size() < mostReadyBatches; },
                workerNanoseconds, workerWaits);
            if (m_stopping)
                return;
            if (!m_spent.empty()) {
                batch = std::move(m_spent.back());
                m_spent.pop_back();
            }
        }
        // A spent batch's values are freed here, off the taker's thread.
        if (batch)
            batch->clear();
        else
            batch = std::make_unique<RowBatch>();
        m_reader.read(*batch, m_batchRows);
        const bool last = batch->last;
        {
            const std::lock_guard lock(m_mutex);
            m_ready.push_back(std::move(batch));
        }
        m_readyChanged.notify_one();
        if (last)
            return;
    }
}

ReadAheadWaits ReadAhead::waitsSoFar()
{
    return {takerNanoseconds, takerWaits, workerNanoseconds, workerWaits};
}

} // namespace db
