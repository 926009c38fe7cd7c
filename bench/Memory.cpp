#include "Memory.h"

#include "ProcessMemory.h"
#include "ui/query/FreedMemory.h"
#include "ui/query/SystemPages.h"

#include <QThread>

namespace {

// What a cleared list hands back in the background counts once it is back, and a timed step
// does not share the machine with it.
void waitForBackgroundReleases()
{
    while (backgroundReleasesRunning() > 0)
        QThread::msleep(1);
}

} // namespace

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
    return processPeakResidentBytes();
}
