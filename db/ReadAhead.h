#pragma once

#include "db/BatchReader.h"

#include <QtGlobal>
#include <condition_variable>
#include <deque>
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

// Reads a result's rows on a worker thread, a few batches ahead of the thread that takes them.
// From its start until it is stopped the worker is the only one to use the statement.
class ReadAhead {
public:
    // Goes on from where the reader stands.
    explicit ReadAhead(BatchReader& reader);
    // Waits for the batch being read, then stops the worker.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next batch, once the worker has read it; the spent one goes back to be read into.
    // Not to be asked for after a batch marked last.
    std::unique_ptr<RowBatch> next(std::unique_ptr<RowBatch> spent);

    static ReadAheadWaits waitsSoFar();

private:
    void work();

    BatchReader& m_reader;
    const size_t m_batchRows;
    std::mutex m_mutex;
    std::condition_variable m_readyChanged;
    std::condition_variable m_roomChanged;
    std::deque<std::unique_ptr<RowBatch>> m_ready;
    std::vector<std::unique_ptr<RowBatch>> m_spent;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace db
