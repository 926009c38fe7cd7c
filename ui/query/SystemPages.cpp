/*
 * Takes and releases whole pages through VirtualAlloc or mmap, and runs slow releases on detached
 * threads. One atomic counter, raised before a release starts and lowered after it ends, is what
 * the waiting functions watch.
 */
#include "ui/query/SystemPages.h"

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace {

std::atomic<int> releasesRunning{0};

} // namespace

void* takeSystemPages(size_t bytes)
{
#ifdef _WIN32
    void* pages = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!pages)
        throw std::bad_alloc();
#else
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
#endif
    return pages;
}

void releaseSystemPages(void* pages, size_t bytes)
{
#ifdef _WIN32
    (void)bytes;
    VirtualFree(pages, 0, MEM_RELEASE);
#else
    munmap(pages, bytes);
#endif
}

namespace {

bool systemGives(size_t bytes)
{
    try {
        releaseSystemPages(takeSystemPages(bytes), bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

bool systemCouldGive(size_t bytes)
{
    if (systemGives(bytes))
        return true;
    // The first refusal may only mean that pages are still on their way back, so it is tried once
    // more after they have gone.
    waitForBackgroundReleases();
    return systemGives(bytes);
}

void releaseInBackground(std::function<void()> release)
{
    // Counted before the thread starts, so that a wait begun right after this call cannot miss it.
    ++releasesRunning;
    try {
        // The thread gets a copy, which leaves release usable below if the start fails.
        std::thread([release] {
            release();
            --releasesRunning;
        }).detach();
    } catch (...) {
        // No thread, or no memory to start one with.
        release();
        --releasesRunning;
    }
}

int backgroundReleasesRunning()
{
    return releasesRunning;
}

void waitForBackgroundReleases()
{
    while (releasesRunning > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
