/*
 * Turns a PE image held in memory into a PeFile. readPeFile checks the signatures and the optional
 * header's magic, loads the section table into an Image, then walks the import and resource
 * directories through it. The sections must be loaded before either walk, because offsetOf
 * resolves addresses through them. The helpers return no errors: a failed read yields zero and
 * leaves a message in Image::fault, the walks stop on it, and readPeFile reports it at the end.
 */
#include "PeFile.h"

#include <QtEndian>

namespace {

// The bytes from rawOffset in the file appear at virtualAddress in memory. The two sizes can
// differ: the file pads its part, and zero-filled memory needs no bytes in the file.
struct Section {
    quint32 virtualAddress = 0;
    quint32 virtualSize = 0;
    quint32 rawOffset = 0;
    quint32 rawSize = 0;
};

// The file seen through the loader's eyes: addresses relative to the image base (RVAs),
// mapped to file offsets through the section table. Every read is bounds-checked, and
// the first fault is kept.
class Image {
public:
    // Keeps a reference and no copy, so the byte array must outlive the Image.
    explicit Image(const QByteArray& data) : data(data) {}

    // Empty while all reads have succeeded. It is also the stop signal for the walks, since a zero
    // from a failed read looks like a stored zero.
    QString fault;
    QList<Section> sections;

    // A negative offset fails as well, so the -1 of offsetOf can be passed straight in. In a file
    // of 100 bytes, 4 bytes at 96 pass and 4 bytes at 97 do not.
    bool has(qsizetype at, qsizetype size)
    {
        if (at >= 0 && size >= 0 && at + size <= data.size())
            return true;
        if (fault.isEmpty())
            fault = QString("%1 bytes at %2 lie beyond the end of the file").arg(size).arg(at);
        return false;
    }

    quint16 word(qsizetype at) { return has(at, 2) ? qFromLittleEndian<quint16>(raw(at)) : 0; }
    quint32 dword(qsizetype at) { return has(at, 4) ? qFromLittleEndian<quint32>(raw(at)) : 0; }
    quint64 qword(qsizetype at) { return has(at, 8) ? qFromLittleEndian<quint64>(raw(at)) : 0; }

    qsizetype offsetOf(quint32 rva)
    {
        // With a section at 0x1000 whose raw data starts at 0x400, address 0x1010 gives offset
        // 0x410. The larger size is used so that an address in either extent finds its section.
        for (const Section& s : sections)
            if (rva >= s.virtualAddress && rva < s.virtualAddress + qMax(s.virtualSize, s.rawSize))
                return qsizetype(s.rawOffset) + (rva - s.virtualAddress);
        if (fault.isEmpty())
            fault = QString("address 0x%1 is in no section").arg(rva, 0, 16);
        return -1;
    }

    QByteArray bytesAt(quint32 rva, quint32 size)
    {
        const qsizetype at = offsetOf(rva);
        return has(at, size) ? data.mid(at, size) : QByteArray();
    }

    // The text runs to the zero byte, or to the end of the file if there is none.
    QString asciiAt(quint32 rva)
    {
        const qsizetype at = offsetOf(rva);
        if (!has(at, 1))
            return {};
        const qsizetype end = data.indexOf('\0', at);
        return QString::fromLatin1(data.mid(at, end < 0 ? -1 : end - at));
    }

private:
    const char* raw(qsizetype at) const { return data.constData() + at; }
    const QByteArray& data;
};

// IMAGE_IMPORT_DESCRIPTORs up to the empty one; each names a DLL and points at a list of
// 64-bit thunks, one per function, ended by zero.
QMap<QString, QStringList> readImports(Image& image, quint32 directory, bool wide)
{
    QMap<QString, QStringList> imports;
    // An absent directory is no fault: the program simply imports nothing.
    if (directory == 0)
        return imports;
    const qsizetype table = image.offsetOf(directory);
    // A descriptor takes 20 bytes. If the table's address cannot be mapped, the fault is already
    // set and the body never runs with the offset -1.
    for (qsizetype at = table; image.fault.isEmpty(); at += 20) {
        const quint32 lookup = image.dword(at);
        const quint32 name = image.dword(at + 12);
        const quint32 bound = image.dword(at + 16);
        if (name == 0)
            break;
        // Creates the entry even if no function follows, and a second descriptor for the same DLL
        // adds to the same list. Lower case makes the key independent of how the linker spelled
        // the name.
        QStringList& functions = imports[image.asciiAt(name).toLower()];
        const qsizetype thunkSize = wide ? 8 : 4;
        // Some linkers leave the lookup table out; the address table then holds the same thunks in
        // the file.
        for (qsizetype t = image.offsetOf(lookup ? lookup : bound); image.fault.isEmpty();
             t += thunkSize) {
            const quint64 thunk = wide ? image.qword(t) : image.dword(t);
            if (thunk == 0)
                break;
            // The top bit marks an import by ordinal, kept in the low 16 bits: 0x80000011 in a
            // 32-bit file becomes "#17". Otherwise the thunk is the address of a 2-byte hint and
            // the name.
            const quint64 byOrdinal = wide ? quint64(1) << 63 : quint64(1) << 31;
            if (thunk & byOrdinal)
                functions << QString("#%1").arg(thunk & 0xFFFF);
            else
                functions << image.asciiAt(quint32(thunk) + 2); // after the hint
        }
    }
    return imports;
}

// The resource tree has three levels, type, name and language; each directory is a
// 16-byte header and 8-byte entries, its offsets relative to the start of the tree.
void readResourceLevel(Image& image, quint32 tree, quint32 offset, int level, Resource path,
                       QList<Resource>* resources)
{
    const qsizetype at = image.offsetOf(tree + offset);
    // The header counts entries with string names and entries with numbers separately; they follow
    // one another, so one loop covers both.
    const int entries = image.word(at + 12) + image.word(at + 14);
    for (int i = 0; i < entries && image.fault.isEmpty(); ++i) {
        const qsizetype entry = at + 16 + 8 * i;
        const quint32 name = image.dword(entry);
        const quint32 target = image.dword(entry + 4);
        const int id = (name & 0x80000000u) ? -1 : int(name & 0xFFFF);
        // path is passed by value, so a deeper level fills in its own copy and the ids of the
        // levels above stay as they were.
        if (level == 0)
            path.type = id;
        else if (level == 1)
            path.id = id;
        else
            path.language = id;
        const bool isDirectory = target & 0x80000000u;
        // Directories belong at levels 0 and 1, data at level 2. The check also bounds the
        // recursion, even if an entry points back to its own directory.
        if (isDirectory != (level < 2)) {
            image.fault = QString("resource tree entry at level %1 is the wrong kind").arg(level);
            return;
        }
        if (isDirectory) {
            readResourceLevel(image, tree, target & 0x7FFFFFFFu, level + 1, path, resources);
        } else {
            // The leaf's place is relative to the tree, but the data address stored in it is an
            // RVA, so tree is not added again.
            const qsizetype leaf = image.offsetOf(tree + target);
            path.data = image.bytesAt(image.dword(leaf), image.dword(leaf + 4));
            resources->append(path);
        }
    }
}

} // namespace

std::optional<PeFile> readPeFile(const QByteArray& data, QString* error)
{
    Image image(data);
    if (!data.startsWith("MZ")) {
        *error = "no MZ header";
        return std::nullopt;
    }
    const qsizetype pe = image.dword(0x3C);
    // 24 bytes are the 4-byte signature and the 20-byte file header that the fields below are read
    // from.
    if (!image.has(pe, 24) || data.mid(pe, 4) != QByteArray("PE\0\0", 4)) {
        *error = "no PE signature";
        return std::nullopt;
    }
    PeFile file;
    file.machine = image.word(pe + 4);
    const int sectionCount = image.word(pe + 6);
    const int optionalSize = image.word(pe + 20);
    const qsizetype optional = pe + 24;
    const int magic = image.word(optional);
    if (magic != 0x10B && magic != 0x20B) {
        *error = QString("optional header magic 0x%1").arg(magic, 0, 16);
        return std::nullopt;
    }
    const bool wide = magic == 0x20B; // PE32+
    // The subsystem sits at 68 in both formats: PE32+ widens the image base by 4 bytes but drops a
    // 4-byte field before it.
    file.subsystem = image.word(optional + 68);
    const qsizetype directories = optional + (wide ? 112 : 96);
    const quint32 directoryCount = image.dword(directories - 4);
    for (int i = 0; i < sectionCount; ++i) {
        // The section table follows the optional header, whose length the file header states; an
        // entry takes 40 bytes.
        const qsizetype s = optional + optionalSize + 40 * qsizetype(i);
        image.sections.append(
            {image.dword(s + 12), image.dword(s + 8), image.dword(s + 20), image.dword(s + 16)});
    }
    // An index past the stored count gives 0, the same as a directory that is present but empty.
    const auto directory = [&](quint32 index) {
        return index < directoryCount ? image.dword(directories + 8 * index) : 0u;
    };
    file.imports = readImports(image, directory(1), wide);
    if (const quint32 tree = directory(2))
        readResourceLevel(image, tree, 0, 0, Resource(), &file.resources);
    // One fault anywhere discards the whole result, so a caller never gets half-read imports or
    // resources.
    if (!image.fault.isEmpty()) {
        *error = image.fault;
        return std::nullopt;
    }
    return file;
}
