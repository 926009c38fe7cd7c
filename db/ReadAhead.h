#pragma once

#include "db/BatchReader.h"

#include <QtGlobal>
#include <array>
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
// rows not yet read, the worker fetching them for room to fetch into.
struct ReadAheadWaits {
    qint64 takerNanoseconds = 0;
    qint64 takerWaits = 0;
    qint64 workerNanoseconds = 0;
    qint64 workerWaits = 0;
};

// Reads a result's rows ahead of the thread that takes them, within a fixed budget of memory:
// one worker fetches, the only one to use the statement from its start until it is stopped,
// while others turn the fetched blocks into values and text, each block on its own, so that
// the driver sets the pace. Rows read one at a time the fetcher turns itself. The taker gets
// the batches in the order they were fetched.
class ReadAhead {
public:
    // Goes on from where the reader stands.
    explicit ReadAhead(BatchReader& reader);
    // Waits for the rows being fetched and turned, then stops the workers.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next batch, once it is ready; the spent one goes back to be read into. While it
    // waits, whileWaiting runs every few milliseconds and rows read one at a time are handed
    // over as soon as there are any. Throws what the workers could not even report in a
    // batch. Not to be asked for after a batch marked last.
    std::unique_ptr<RowBatch> next(std::unique_ptr<RowBatch> spent,
                                   const std::function<void()>& whileWaiting = {});

    static ReadAheadWaits waitsSoFar();

private:
    // Every batch in flight has a slot, taken in turn: fetched, turned, then taken.
    static constexpr size_t slotCount = 4;
    static constexpr size_t mostConverters = 3;
    enum class Stage { Free, Fetched, Converting, Ready };
    struct Slot {
        Stage stage = Stage::Free;
        std::unique_ptr<FetchedBlock> fetched;
        std::unique_ptr<RowBatch> batch;
        size_t bytes = 0;
    };

    void stop();
    void fetchAll();
    void convertAll();
    void convert(size_t number, std::unique_ptr<RowBatch> batch, const ValueText& toText);
    std::unique_ptr<RowBatch> takeSpent();
    void fail(size_t at);
    bool ready() const;
    Slot& slot(size_t number) { return m_slots[number % slotCount]; }
    const Slot& slot(size_t number) const { return m_slots[number % slotCount]; }

    BatchReader& m_reader;
    const size_t m_batchRows;
    std::mutex m_mutex;
    std::condition_variable m_readyChanged;
    std::condition_variable m_roomChanged;
    std::condition_variable m_fetchedChanged;
    std::array<Slot, slotCount> m_slots;
    // Batches in the order they are fetched: the next to fetch, to turn and to take.
    size_t m_nextFetch = 0;
    size_t m_nextConvert = 0;
    size_t m_nextTake = 0;
    // Reserved once, so that handing batches back never asks for memory.
    std::vector<std::unique_ptr<RowBatch>> m_spent;
    size_t m_bytesInFlight = 0;
    // What a worker could not report in a batch: it ends the result after the batches before.
    std::exception_ptr m_failure;
    size_t m_failureAt = 0;
    bool m_ended = false; // the last batch is fetched, or reading failed
    std::atomic<bool> m_takerWaiting{false};
    bool m_stopping = false;
    std::thread m_fetcher;
    std::array<std::thread, mostConverters> m_converters; // those that started come first
};

} // namespace db
