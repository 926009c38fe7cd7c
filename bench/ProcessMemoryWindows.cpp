#include "ProcessMemory.h"

#include <windows.h>

#include <psapi.h>

namespace {

PROCESS_MEMORY_COUNTERS memoryCounters()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        qFatal("GetProcessMemoryInfo failed: %lu", GetLastError());
    return counters;
}

} // namespace

qint64 processResidentBytes()
{
    return qint64(memoryCounters().WorkingSetSize);
}

qint64 processPeakResidentBytes()
{
    return qint64(memoryCounters().PeakWorkingSetSize);
}

// Windows keeps one peak for the whole life of a process: the long-cell figures, which need a
// peak per statement, are measured on Linux only.
void resetProcessPeakResident()
{
    qFatal("The peak of the working set cannot be reset on Windows");
}
