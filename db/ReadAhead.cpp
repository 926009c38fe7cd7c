#include "db/ReadAhead.h"

#include "db/ConverterCount.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace db {

namespace {

// Enough to ride out an uneven fetch, few enough that memory does not run ahead of the list:
// the batches in flight stop at this, though one is always let in.
constexpr size_t mostBytesInFlight = size_t(16) << 20;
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

size_t heldBytes(const FetchedBlock& block)
{
    size_t bytes = block.readApartBytes;
    for (size_t i = 0; i < block.data.size(); ++i)
        bytes += block.data[i].size() + block.indicators[i].size() * sizeof(SQLLEN);
    return bytes;
}

} // namespace

ReadAhead::ReadAhead(BatchReader& reader) : m_reader(reader), m_batchRows(reader.batchRows())
{
    m_spent.reserve(slotCount + 1);
    // Rows read one at a time are few and long, and their text is quickly made: the fetcher
    // makes it itself rather than have more threads take room for long values.
    if (m_reader.readsBlocks()) {
        try {
            for (size_t i = 0; i < std::min(converterCount(), mostConverters); ++i)
                m_converters[i] = std::thread([this] { convertAll(); });
        } catch (const std::system_error&) {
            // Fewer converters, or none, where the system has no more threads to give.
        }
    }
    try {
        m_fetcher = std::thread([this] { fetchAll(); });
    } catch (...) {
        stop();
        throw;
    }
}

ReadAhead::~ReadAhead()
{
    stop();
}

void ReadAhead::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_roomChanged.notify_all();
    m_fetchedChanged.notify_all();
    if (m_fetcher.joinable())
        m_fetcher.join();
    for (std::thread& converter : m_converters)
        if (converter.joinable())
            converter.join();
}

bool ReadAhead::ready() const
{
    return slot(m_nextTake).stage == Stage::Ready || (m_failure && m_nextTake >= m_failureAt);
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
    Slot& taken = slot(m_nextTake);
    if (taken.stage != Stage::Ready)
        std::rethrow_exception(m_failure);
    std::unique_ptr<RowBatch> batch = std::move(taken.batch);
    m_bytesInFlight -= taken.bytes;
    taken.bytes = 0;
    taken.stage = Stage::Free;
    ++m_nextTake;
    lock.unlock();
    m_roomChanged.notify_one();
    return batch;
}

// Called with the lock held. The earliest failure is the one that ends the result.
void ReadAhead::fail(size_t at)
{
    if (!m_failure || at < m_failureAt) {
        m_failure = std::current_exception();
        m_failureAt = at;
    }
    m_ended = true;
}

// Whatever fails on a worker, running out of memory included, ends the result after the rows
// read before it: nothing thrown here may end the process.
void ReadAhead::fetchAll()
{
    for (;;) {
        size_t number = 0;
        {
            std::unique_lock lock(m_mutex);
            const auto room = [this] {
                return m_stopping || m_ended ||
                       (slot(m_nextFetch).stage == Stage::Free &&
                        (m_nextFetch == m_nextTake || m_bytesInFlight < mostBytesInFlight));
            };
            if (!room()) {
                const auto start = std::chrono::steady_clock::now();
                m_roomChanged.wait(lock, room);
                addWait(start, workerNanoseconds, workerWaits);
            }
            if (m_stopping || m_ended)
                return;
            number = m_nextFetch;
        }
        // A free slot is the fetcher's alone.
        Slot& target = slot(number);
        bool last = false;
        try {
            if (!target.fetched)
                target.fetched = std::make_unique<FetchedBlock>();
            m_reader.fetch(*target.fetched, m_batchRows, &m_takerWaiting);
            last = target.fetched->last;
        } catch (...) {
            {
                const std::lock_guard lock(m_mutex);
                fail(number);
            }
            m_readyChanged.notify_one();
            return;
        }
        std::unique_ptr<RowBatch> spent;
        {
            const std::lock_guard lock(m_mutex);
            target.bytes = heldBytes(*target.fetched);
            m_bytesInFlight += target.bytes;
            target.stage = Stage::Fetched;
            ++m_nextFetch;
            m_ended = m_ended || last;
            if (!m_converters[0].joinable()) {
                ++m_nextConvert;
                target.stage = Stage::Converting;
                spent = takeSpent();
            }
        }
        if (m_converters[0].joinable())
            m_fetchedChanged.notify_one();
        else
            convert(number, std::move(spent), m_reader.toText());
        if (last)
            return;
    }
}

// Called with the lock held.
std::unique_ptr<RowBatch> ReadAhead::takeSpent()
{
    if (m_spent.empty())
        return nullptr;
    std::unique_ptr<RowBatch> batch = std::move(m_spent.back());
    m_spent.pop_back();
    return batch;
}

// Each converter turns the oldest block not yet taken up by another, with a text conversion of
// its own.
void ReadAhead::convertAll()
{
    const ValueText toText = m_reader.toText();
    for (;;) {
        size_t number = 0;
        std::unique_ptr<RowBatch> batch;
        {
            std::unique_lock lock(m_mutex);
            m_fetchedChanged.wait(lock,
                                  [this] { return m_stopping || m_nextConvert < m_nextFetch; });
            if (m_stopping)
                return;
            number = m_nextConvert++;
            slot(number).stage = Stage::Converting;
            batch = takeSpent();
        }
        convert(number, std::move(batch), toText);
    }
}

// Turns the fetched block in the slot into a batch, the spent one or a new one, and marks it
// ready.
void ReadAhead::convert(size_t number, std::unique_ptr<RowBatch> batch, const ValueText& toText)
{
    Slot& target = slot(number);
    try {
        // A spent batch's values are freed here, off the taker's thread.
        if (batch)
            batch->clear(2 * BatchReader::batchBytes);
        else
            batch = std::make_unique<RowBatch>();
        m_reader.convert(*target.fetched, *batch, toText);
    } catch (...) {
        {
            const std::lock_guard lock(m_mutex);
            fail(number);
        }
        m_readyChanged.notify_one();
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_bytesInFlight += batch->bytes;
        m_bytesInFlight -= target.bytes;
        target.bytes = batch->bytes;
        m_ended = m_ended || batch->last;
        target.batch = std::move(batch);
        target.stage = Stage::Ready;
    }
    m_readyChanged.notify_one();
}

ReadAheadWaits ReadAhead::waitsSoFar()
{
    return {takerNanoseconds, takerWaits, workerNanoseconds, workerWaits};
}

} // namespace db
