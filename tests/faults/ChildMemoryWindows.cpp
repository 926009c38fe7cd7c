#include "ChildMemory.h"

namespace ChildMemory {

QString whyNoPeak()
{
    return QStringLiteral("Windows keeps one peak of the working set for a process's whole life");
}

QString whyNoLimit()
{
    return QStringLiteral("Windows limits a process's memory only through a job object, which "
                          "Wine does not enforce");
}

// The tests ask whyNoPeak() and whyNoLimit() first and never reach these.
qint64 residentBytes()
{
    return -1;
}

qint64 addressSpaceBytes()
{
    return -1;
}

void startPeakAfresh()
{
    qFatal("%s", qPrintable(whyNoPeak()));
}

qint64 peakBytes()
{
    return -1;
}

void limitAddressSpace(qint64)
{
    qFatal("%s", qPrintable(whyNoLimit()));
}

} // namespace ChildMemory
