#include "Memory.h"

#include <QFile>
#include <malloc.h>
#include <unistd.h>

void releaseFreedMemory()
{
    malloc_trim(0);
}

qint64 residentBytes()
{
    releaseFreedMemory();
    return residentBytesAsIs();
}

qint64 residentBytesAsIs()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        qFatal("/proc/self/statm cannot be read");
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}
