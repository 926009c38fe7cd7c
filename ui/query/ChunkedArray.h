#pragma once

#include "ui/query/SystemPages.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// An array that grows in chunks of 1 MiB which never move: growing never copies what it holds,
// and clearing gives one chunk per MiB back to the system. A run of elements may span chunks,
// so runs are written and read a stretch at a time.
template <typename T> class ChunkedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "chunks hold plain values and are released without destroying them");

public:
    size_t size() const { return m_size; }
    const T& operator[](size_t i) const { return m_chunks[i / chunkSize][i % chunkSize]; }
    const T& back() const { return (*this)[m_size - 1]; }

    void push_back(const T& value)
    {
        *room() = value;
        ++m_size;
    }

    // Appends count elements: fill(to, done, n) writes elements done to done + n - 1 of them.
    template <typename Fill> void append(size_t count, Fill fill)
    {
        for (size_t done = 0; done < count;) {
            const size_t n = std::min(count - done, chunkSize - m_size % chunkSize);
            fill(room(), done, n);
            done += n;
            m_size += n;
        }
    }

    // Reads count elements from first on: visit(from, done, n) gets elements done to
    // done + n - 1 of them.
    template <typename Visit> void read(size_t first, size_t count, Visit visit) const
    {
        for (size_t done = 0; done < count;) {
            const size_t at = first + done;
            const size_t n = std::min(count - done, chunkSize - at % chunkSize);
            visit(&m_chunks[at / chunkSize][at % chunkSize], done, n);
            done += n;
        }
    }

    // Drops the elements from size on, as if they had never been appended; the chunks they
    // took stay for the next ones.
    void shrink(size_t size)
    {
        if (size < m_size)
            m_size = size;
    }

    // A large array's pages go back to the system in the background, or here where no
    // background release can be started.
    void clear() noexcept
    {
        if (m_chunks.size() > chunksReleasedInPlace) {
            try {
                auto chunks = std::make_shared<std::vector<Chunk>>(std::move(m_chunks));
                releaseInBackground([chunks] { chunks->clear(); });
            } catch (...) {
            }
        }
        std::vector<Chunk>().swap(m_chunks);
        m_size = 0;
    }

private:
    static constexpr size_t chunkBytes = 1024 * 1024;
    static constexpr size_t chunkSize = chunkBytes / sizeof(T);
    // Releasing this much takes the system about a millisecond.
    static constexpr size_t chunksReleasedInPlace = 8;
    // What a new chunk leaves the rest of the program: as much as the array holds, up to 64 MiB.
    // A result too large for memory then ends here, while the window can still paint, read
    // ahead, lay out the rows it has and say so, rather than wherever the last bytes happen to
    // be asked for; and a small one still fits where a large one's heap keeps address space.
    static constexpr size_t mostSpareBytes = size_t(64) << 20;

    struct Release {
        void operator()(T* chunk) const { releaseSystemPages(chunk, chunkBytes); }
    };
    using Chunk = std::unique_ptr<T[], Release>;

    // Where the next element goes; a full last chunk gets a new one after it, unless shrinking
    // left one there already. Looking for the spare costs a few microseconds a chunk.
    T* room()
    {
        if (m_size % chunkSize == 0 && m_size / chunkSize == m_chunks.size()) {
            const size_t spare = std::min(mostSpareBytes, m_chunks.size() * chunkBytes);
            if (!systemCouldGive(chunkBytes + spare))
                throw std::bad_alloc();
            Chunk chunk(static_cast<T*>(takeSystemPages(chunkBytes)));
            m_chunks.push_back(std::move(chunk));
        }
        return &m_chunks[m_size / chunkSize][m_size % chunkSize];
    }

    std::vector<Chunk> m_chunks;
    size_t m_size = 0;
};
