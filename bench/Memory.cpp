#include "Memory.h"

#include "ui/query/SystemPages.h"

#include <QFile>
#include <QThread>
#include <malloc.h>
#include <unistd.h>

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
    malloc_trim(0);
}

qint64 residentBytes()
{
    releaseFreedMemory();
    return residentBytesAsIs();
}

qint64 residentBytesAsIs()
{
    waitForBackgroundReleases();
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        qFatal("/proc/self/statm cannot be read");
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}
