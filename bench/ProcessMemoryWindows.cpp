#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <windows.h>

#include <psapi.h>

namespace {

PROCESS_MEMORY_COUNTERS memoryCounters()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        qFatal("GetProcessMemoryInfo failed: %lu", GetLastError());
    return counters;
}

} // namespace

qint64 processResidentBytes()
{
    return qint64(memoryCounters().WorkingSetSize);
}

qint64 processPeakResidentBytes()
{
    return qint64(memoryCounters().PeakWorkingSetSize);
}

// Windows keeps one peak for the whole life of a process: the long-cell figures, which need a
// peak per statement, are measured on Linux only.
void resetProcessPeakResident()
{
    qFatal("The peak of the working set cannot be reset on Windows");
}

namespace {

// A file of /proc, read with the C library, as it claims a size of 0, at which QFile stops.
QByteArray procFile(const QString& path)
{
    QByteArray text;
    std::FILE* file = std::fopen(qPrintable(path), "rb");
    if (!file)
        return text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, qsizetype(n));
    std::fclose(file);
    return text;
}

// Wine maps the Unix root to drive Z:, but its server opens the files, so Z:/proc/self is the
// server. This process is the only one of its name while the benchmark runs (Linux keeps 15
// characters of a name); on Windows there is no Z:/proc.
std::optional<QString> unixProcessFolder()
{
    const QDir proc(QStringLiteral("Z:/proc"));
    if (!proc.exists())
        return std::nullopt;
    const QByteArray name =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15).toUtf8();
    std::optional<QString> found;
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numbered = false;
        entry.toLongLong(&numbered);
        if (!numbered || procFile(proc.filePath(entry) + QStringLiteral("/comm")).trimmed() != name)
            continue;
        if (found)
            return std::nullopt;
        found = proc.filePath(entry);
    }
    return found;
}

} // namespace

std::optional<qint64> wineHostHeapBytes()
{
    const std::optional<QString> folder = unixProcessFolder();
    if (!folder)
        return std::nullopt;
    qint64 kilobytes = 0;
    bool inHeap = false;
    for (const QByteArray& line : procFile(*folder + QStringLiteral("/smaps")).split('\n')) {
        // A mapping's line starts with its address in lower-case hex, its figures' with a name.
        const char first = line.isEmpty() ? ' ' : line[0];
        if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f'))
            inHeap = line.endsWith("[heap]");
        else if (inHeap && line.startsWith("Rss:"))
            kilobytes += line.mid(4).trimmed().split(' ').first().toLongLong();
    }
    return kilobytes * 1024;
}
