/*
 * Reads the process's own memory figures from /proc/self/status, restarts the peak through
 * /proc/self/clear_refs, and caps the address space with setrlimit. The readers share one parser,
 * which gives -1 when the file cannot be opened or has no such line; the two calls that change
 * something end the process on failure instead.
 */
#include "ChildMemory.h"

#include <QFile>
#include <sys/resource.h>

namespace ChildMemory {

namespace {

// A line of /proc/self/status, in bytes.
qint64 statusBytes(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a name from matching a longer one that begins the same way.
    const QByteArray prefix = QByteArray(name) + ':';
    // The file counts in kB, so a line "VmRSS:  1234 kB" gives 1234 * 1024 = 1263616.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace

QString whyNoPeak()
{
    return {};
}

QString whyNoLimit()
{
    return {};
}

qint64 residentBytes()
{
    return statusBytes("VmRSS");
}

qint64 addressSpaceBytes()
{
    return statusBytes("VmSize");
}

void startPeakAfresh()
{
    // Writing 5 there starts the peak afresh from what is resident now.
    QFile peak(QStringLiteral("/proc/self/clear_refs"));
    if (!peak.open(QIODevice::WriteOnly) || peak.write("5") != 1)
        qFatal("the peak of resident memory cannot be reset");
}

qint64 peakBytes()
{
    return statusBytes("VmHWM");
}

void limitAddressSpace(qint64 spareBytes)
{
    const rlim_t limit = rlim_t(addressSpaceBytes() + spareBytes);
    // The hard limit is lowered too, so an unprivileged process cannot raise it again.
    const rlimit addressSpace{limit, limit};
    if (setrlimit(RLIMIT_AS, &addressSpace) != 0)
        qFatal("the address space cannot be limited");
}

} // namespace ChildMemory
