/*
 * Takes this process's memory figures from the kernel's files under /proc/self and ends the
 * process if one cannot be had.
 */
#include "ProcessMemory.h"

#include <QFile>
#include <QList>
#include <unistd.h>

qint64 processResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        qFatal("/proc/self/statm cannot be read");
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages: 25,600 pages of 4,096 bytes make 104,857,600 bytes.
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

qint64 processPeakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("/proc/self/status cannot be read");
    // A line such as "VmHWM: 2048 kB" loses its six-character label and the blanks, and 2048 times
    // 1024 gives bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    qFatal("/proc/self/status has no VmHWM");
}

void resetProcessPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 makes the kernel set the peak back to the current resident size.
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        qFatal("The peak of resident memory cannot be reset");
}

std::optional<qint64> wineHostHeapBytes()
{
    return std::nullopt;
}
