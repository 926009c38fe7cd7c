#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// An array that grows in chunks of 64 KiB which never move: growing never copies what it
// holds, and clearing frees one chunk per 64 KiB. A run of elements may span chunks, so runs
// are written and read a stretch at a time.
template <typename T> class ChunkedArray {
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

    void clear()
    {
        std::vector<std::unique_ptr<T[]>>().swap(m_chunks);
        m_size = 0;
    }

private:
    static constexpr size_t chunkSize = 64 * 1024 / sizeof(T);

    // Where the next element goes; a full last chunk gets a new one after it.
    T* room()
    {
        if (m_size % chunkSize == 0)
            m_chunks.push_back(std::make_unique_for_overwrite<T[]>(chunkSize));
        return &m_chunks.back()[m_size % chunkSize];
    }

    std::vector<std::unique_ptr<T[]>> m_chunks;
    size_t m_size = 0;
};
