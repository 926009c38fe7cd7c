/*
 * Waits for background releases before handing back pages, reading resident memory or resetting
 * its peak, so that memory about to be freed is not counted.
 */
#include "Memory.h"

#include "ProcessMemory.h"
#include "ui/query/FreedMemory.h"
#include "ui/query/SystemPages.h"

void releaseFreedMemory()
{
    waitForBackgroundReleases();
    handBackFreedMemory();
}

qint64 residentBytes()
{
    releaseFreedMemory();
    return residentBytesAsIs();
}

qint64 residentBytesAsIs()
{
    waitForBackgroundReleases();
    return processResidentBytes();
}

void resetPeakResident()
{
    waitForBackgroundReleases();
    resetProcessPeakResident();
}

qint64 peakResidentBytes()
{
    // Needs no wait, as a release cannot lower a peak already reached.
    return processPeakResidentBytes();
}
