#include "db/ReadAhead.h"

#include <chrono>

namespace db {

namespace {

// Enough to ride out an uneven fetch, few enough that memory does not run ahead of the list:
// the ready batches stop at whichever bound they reach first, though one is always let in.
constexpr size_t mostReadyBatches = 3;
constexpr size_t mostReadyBytes = size_t(16) << 20;
// Every batch there is: those ready, the one being read and the one being taken.
constexpr size_t mostBatches = mostReadyBatches + 2;
// How long the taker waits for rows between two runs of what it does while waiting.
constexpr std::chrono::milliseconds waitSlice{5};

std::atomic<qint64> takerNanoseconds{0};
std::atomic<qint64> takerWaits{0};
std::atomic<qint64> workerNanoseconds{0};
std::atomic<qint64> workerWaits{0};

void addWait(std::chrono::steady_clock::time_point start, std::atomic<qint64>& nanoseconds,
             std::atomic<qint64>& waits)
{
    nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
    ++waits;
}

} // namespace

ReadAhead::ReadAhead(BatchReader& reader) : m_reader(reader), m_batchRows(reader.batchRows())
{
    m_ready.reserve(mostBatches);
    m_spent.reserve(mostBatches);
    m_worker = std::thread([this] { work(); });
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

std::unique_ptr<RowBatch> ReadAhead::next(std::unique_ptr<RowBatch> spent,
                                          const std::function<void()>& whileWaiting)
{
    std::unique_lock lock(m_mutex);
    if (spent)
        m_spent.push_back(std::move(spent));
    if (!ready()) {
        const auto start = std::chrono::steady_clock::now();
        m_takerWaiting = true;
        if (!whileWaiting) {
            m_readyChanged.wait(lock, [this] { return ready(); });
        } else {
            while (!m_readyChanged.wait_for(lock, waitSlice, [this] { return ready(); })) {
                lock.unlock();
                whileWaiting();
                lock.lock();
            }
        }
        m_takerWaiting = false;
        addWait(start, takerNanoseconds, takerWaits);
    }
    if (m_ready.empty())
        std::rethrow_exception(m_failure);
    std::unique_ptr<RowBatch> batch = std::move(m_ready.front());
    m_ready.erase(m_ready.begin());
    m_readyBytes -= batch->bytes;
    lock.unlock();
    m_roomChanged.notify_one();
    return batch;
}

// Whatever fails on the worker, running out of memory included, ends the result after the
// rows read before it: nothing thrown here may end the process.
void ReadAhead::work()
{
    try {
        readBatches();
    } catch (...) {
        {
            const std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
        }
        m_readyChanged.notify_one();
    }
}

void ReadAhead::readBatches()
{
    for (;;) {
        std::unique_ptr<RowBatch> batch;
        {
            std::unique_lock lock(m_mutex);
            const auto room = [this] {
                return m_stopping || m_ready.empty() ||
                       (m_ready.size() < mostReadyBatches && m_readyBytes < mostReadyBytes);
            };
            if (!room()) {
                const auto start = std::chrono::steady_clock::now();
                m_roomChanged.wait(lock, room);
                addWait(start, workerNanoseconds, workerWaits);
            }
            if (m_stopping)
                return;
            if (!m_spent.empty()) {
                batch = std::move(m_spent.back());
                m_spent.pop_back();
            }
        }
        // A spent batch's values are freed here, off the taker's thread.
        if (batch)
            batch->clear(2 * BatchReader::batchBytes);
        else
            batch = std::make_unique<RowBatch>();
        m_reader.read(*batch, m_batchRows, &m_takerWaiting);
        const bool last = batch->last;
        {
            const std::lock_guard lock(m_mutex);
            m_readyBytes += batch->bytes;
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
