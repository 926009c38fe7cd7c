#pragma once

#include <functional>

// Runs read where the program's own driver calls run, on the driver's thread, and waits for it
// there as the program does. A driver that keeps a whole result, read on the window's thread,
// would leave the window's heap with that much free space once the result is closed, where the
// list's row header later lands and is copied whole each time it doubles. Under Wine a thread
// that signs in must also outlive the process's use of the driver.
void onReadingThread(const std::function<void()>& read);
