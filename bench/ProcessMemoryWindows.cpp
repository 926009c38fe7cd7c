#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>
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

namespace {

// One mapping of the Unix process, as its smaps lists it.
struct Mapping {
    quint64 start = 0;
    quint64 end = 0;
    bool anonymousReadWrite = false;
    bool heap = false; // the C library's main heap, [heap]
    qint64 residentKilobytes = 0;
};

std::vector<Mapping> unixMappings(const QString& folder)
{
    std::vector<Mapping> mappings;
    for (const QByteArray& line : procFile(folder + QStringLiteral("/smaps")).split('\n')) {
        // A mapping's line starts with its address in lower-case hex, its figures' with a name.
        const char first = line.isEmpty() ? ' ' : line[0];
        if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QList<QByteArray> range = fields.value(0).split('-');
            Mapping mapping;
            mapping.start = range.value(0).toULongLong(nullptr, 16);
            mapping.end = range.value(1).toULongLong(nullptr, 16);
            mapping.anonymousReadWrite =
                fields.size() == 5 && fields[1].startsWith("rw") && fields[4] == "0";
            mapping.heap = fields.size() == 6 && fields[5] == "[heap]";
            mappings.push_back(mapping);
        } else if (!mappings.empty() && line.startsWith("Rss:")) {
            mappings.back().residentKilobytes =
                line.mid(4).trimmed().split(' ').first().toLongLong();
        }
    }
    return mappings;
}

// The C library gives each thread that allocates beside others an arena of its own, in heaps
// of 64 MiB at addresses aligned to their size; each heap starts with a pointer to its arena,
// kept in the arena's first heap, and its own size in use. Wine's own memory, the Windows
// heaps this program allocates from among them, never has that shape.
constexpr quint64 arenaHeapBytes = quint64(64) << 20;

struct HeapInfo {
    quint64 arena;
    quint64 previous;
    quint64 size;
};

std::vector<quint64> arenaHeapStarts(const std::vector<Mapping>& mappings)
{
    std::vector<quint64> candidates;
    for (const Mapping& mapping : mappings)
        if (mapping.anonymousReadWrite)
            for (quint64 start =
                     (mapping.start + arenaHeapBytes - 1) / arenaHeapBytes * arenaHeapBytes;
                 start < mapping.end; start += arenaHeapBytes)
                candidates.push_back(start);
    const auto isCandidate = [&candidates](quint64 address) {
        return std::any_of(candidates.begin(), candidates.end(), [address](quint64 start) {
            return address >= start && address < start + arenaHeapBytes;
        });
    };
    std::vector<quint64> starts;
    for (const quint64 start : candidates) {
        // The same address space: the Unix side's mappings are this process's memory too.
        const auto* info = reinterpret_cast<const HeapInfo*>(quintptr(start));
        if (isCandidate(info->arena) && info->size > 0 && info->size <= arenaHeapBytes &&
            info->size % 4096 == 0)
            starts.push_back(start);
    }
    return starts;
}

} // namespace

std::optional<qint64> wineHostHeapBytes()
{
    const std::optional<QString> folder = unixProcessFolder();
    if (!folder)
        return std::nullopt;
    const std::vector<Mapping> mappings = unixMappings(*folder);
    const std::vector<quint64> arenaHeaps = arenaHeapStarts(mappings);
    qint64 kilobytes = 0;
    for (const Mapping& mapping : mappings) {
        const bool inArena =
            std::any_of(arenaHeaps.begin(), arenaHeaps.end(), [&mapping](quint64 start) {
                return mapping.start >= start && mapping.start < start + arenaHeapBytes;
            });
        if (mapping.heap || inArena)
            kilobytes += mapping.residentKilobytes;
    }
    return kilobytes * 1024;
}
