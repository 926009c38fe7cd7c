/*
 * Reads the resident page count, the second field of statm, and scales it by the page size to get
 * bytes.
 */
#include "ResidentMemory.h"

#include <QFile>
#include <malloc.h>
#include <unistd.h>

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

void keepFreedHeapMemory()
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}
