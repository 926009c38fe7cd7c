#pragma once

#include <cstddef>
#include <functional>

// Memory taken from the system in whole pages, beside the C library's heap rather than in it.
// A large result's cells then go back to the system whole when they are released, instead of
// leaving the heap full of free pieces that only a trim walking all of it would hand back.
// Pages are zero-filled and reserved lazily: those never written cost nothing.
void* takeSystemPages(size_t bytes);
void releaseSystemPages(void* pages, size_t bytes);
// Whether the system could give this much more right now, in address space and in memory it
// has promised: taken and handed straight back, never written. Pages still on their way back
// to the system are waited for.
bool systemCouldGive(size_t bytes);

// Runs release on a thread of its own: handing a gigabyte back takes the system about a tenth
// of a second, which the window need not wait for. Where no thread can be started, for want of
// threads or of memory, it runs here. Release must not throw.
void releaseInBackground(std::function<void()> release);
// How many background releases have not finished yet; memory figures wait for none.
int backgroundReleasesRunning();
// Waits until every background release has finished.
void waitForBackgroundReleases();
