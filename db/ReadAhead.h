#pragma once

#include "db/BatchReader.h"

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace db {

// How long the two sides of every read-ahead so far have waited for each other: the taker for
// rows not yet read, the worker for room to read into.
struct ReadAheadWaits {
    qint64 takerNanoseconds = 0;
    qint64 takerWaits = 0;
    qint64 workerNanoseconds = 0;
    qint64 workerWaits = 0;
};

// Reads a result's rows on a worker thread, a few batches ahead of the thread that takes them,
// within a fixed budget of memory. From its start until it is stopped the worker is the only
// one to use the statement.
class ReadAhead {
public:
    // Goes on from where the reader stands.
    explicit ReadAhead(BatchReader& reader);
    // Waits for the batch being read, then stops the worker.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next batch, once the worker has read it; the spent one goes back to be read into.
    // While it waits, whileWaiting runs every few milliseconds and the worker hands over the
    // rows it has as soon as it has any. Throws what the worker could not even report in a
    // batch. Not to be asked for after a batch marked last.
    std::unique_ptr<RowBatch> next(std::unique_ptr<RowBatch> spent,
                                   const std::function<void()>& whileWaiting = {});

    static ReadAheadWaits waitsSoFar();

private:
    void work();
    void readBatches();
    bool ready() const { return !m_ready.empty() || m_failure; }

    BatchReader& m_reader;
    const size_t m_batchRows;
    std::mutex m_mutex;
    std::condition_variable m_readyChanged;
    std::condition_variable m_roomChanged;
    // Reserved once, so that handing batches over never asks for memory.
    std::vector<std::unique_ptr<RowBatch>> m_ready; // oldest first
    std::vector<std::unique_ptr<RowBatch>> m_spent;
    size_t m_readyBytes = 0;
    std::exception_ptr m_failure; // ends the result after the ready batches
    std::atomic<bool> m_takerWaiting{false};
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace db
