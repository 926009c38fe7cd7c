#include "ProcessMemory.h"

#include <windows.h>

#include <psapi.h>

qint64 processResidentBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        qFatal("GetProcessMemoryInfo failed: %lu", GetLastError());
    return qint64(counters.WorkingSetSize);
}
