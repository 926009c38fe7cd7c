#pragma once

#include <functional>

// Runs read on a thread of its own, waits for it and throws what it threw. The program's own
// driver calls run off the window's thread, and so do the benchmark's: a driver that keeps a
// whole result, read on the window's thread, leaves the window's heap with that much free
// space once the result is closed, where the list's row header later lands and is copied
// whole each time it doubles.
void onReadingThread(const std::function<void()>& read);
