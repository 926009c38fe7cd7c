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
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        qFatal("The peak of resident memory cannot be reset");
}

qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("/proc/self/status cannot be read");
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    qFatal("/proc/self/status has no VmHWM");
}
