/*
 * Reads icon directories and the bitmaps they point to, and looks up single pixels in them.
 * readIcoFile takes the entries from readIconDirectory and passes each one's bytes to readIconDib;
 * the first bad image fails the whole file. Failures come back as an empty optional, with the
 * reason in the error string. The pixel lookups do not check their coordinates, so x and y must
 * lie within the bitmap.
 */
#include "IcoFile.h"

#include <QtEndian>

namespace {

quint16 word(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 dword(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

int stride(int width, int bits)
{
    // Rows are padded to whole groups of four bytes: 5 pixels of 24 bits need 15 bytes and take
    // 16.
    return (width * bits + 31) / 32 * 4;
}

template <typename T> std::optional<T> failure(QString* error, const QString& why)
{
    // The caller may pass null when it does not want the reason.
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

bool IconDib::transparent(int x, int y) const
{
    // Rows are stored bottom up: in a bitmap 16 high, y 0 is stored row 15.
    const qsizetype at = qsizetype(height - 1 - y) * stride(width, 1) + x / 8;
    // The leftmost pixel is the highest bit: x 10 is in byte 1, shifted down by 5.
    return (quint8(maskBits[at]) >> (7 - x % 8)) & 1;
}

QRgb IconDib::colour(int x, int y) const
{
    const qsizetype row = qsizetype(height - 1 - y) * stride(width, bits);
    if (bits >= 24) {
        const qsizetype at = row + qsizetype(x) * (bits / 8);
        // Stored as blue, green, red. The fourth byte of a 32-bit pixel is not read, and qRgb
        // makes the colour opaque.
        return qRgb(quint8(colourBits[at + 2]), quint8(colourBits[at + 1]), quint8(colourBits[at]));
    }
    const int perByte = 8 / bits;
    // The left pixel has the high bits: at 4 bits, x 0 shifts by 4 and x 1 by 0.
    const int shift = 8 - bits * (x % perByte + 1);
    const int index = (quint8(colourBits[row + x / perByte]) >> shift) & ((1 << bits) - 1);
    return palette.value(index, 0); // outside the table: alpha 0, equal to no colour
}

std::optional<IconDib> readIconDib(const QByteArray& data, QString* error)
{
    if (data.size() < 40 || dword(data, 0) != 40)
        return failure<IconDib>(error, "no BITMAPINFOHEADER");
    IconDib dib;
    dib.width = qint32(dword(data, 4));
    const qint32 bothHeights = qint32(dword(data, 8));
    // The header counts the colour rows and the mask rows together, so an icon 16 high says 32.
    dib.height = bothHeights / 2;
    dib.bits = word(data, 14);
    const quint32 coloursUsed = dword(data, 32);
    if (dib.width <= 0 || bothHeights <= 0 || bothHeights % 2 != 0)
        return failure<IconDib>(error, QString("bad size %1 x %2").arg(dib.width).arg(bothHeights));
    if (word(data, 12) != 1 || dword(data, 16) != 0)
        return failure<IconDib>(error, "not one plane of uncompressed pixels");
    if (dib.bits != 1 && dib.bits != 4 && dib.bits != 8 && dib.bits != 24 && dib.bits != 32)
        return failure<IconDib>(error, QString("bit count %1").arg(dib.bits));
    // A count of 0 means a full table, which is 16 colours at 4 bits. Above 8 bits no table is
    // expected.
    const qsizetype tableSize = dib.bits <= 8 ? (coloursUsed ? coloursUsed : 1u << dib.bits) : 0;
    const qsizetype colourSize = qsizetype(stride(dib.width, dib.bits)) * dib.height;
    const qsizetype maskSize = qsizetype(stride(dib.width, 1)) * dib.height;
    const qsizetype expected = 40 + 4 * tableSize + colourSize + maskSize;
    // The size must match exactly, so trailing bytes fail too. At 16 x 16 with 4 bits and a full
    // table it is 40 + 64 + 128 + 64 = 296.
    if (data.size() != expected)
        return failure<IconDib>(
            error, QString("%1 bytes where the header asks for %2").arg(data.size()).arg(expected));
    for (qsizetype i = 0; i < tableSize; ++i) {
        const qsizetype at = 40 + 4 * i;
        dib.palette.append(qRgb(quint8(data[at + 2]), quint8(data[at + 1]), quint8(data[at])));
    }
    dib.colourBits = data.mid(40 + 4 * tableSize, colourSize);
    dib.maskBits = data.mid(40 + 4 * tableSize + colourSize, maskSize);
    return dib;
}

std::optional<QList<IconDirEntry>> readIconDirectory(const QByteArray& data, bool groupEntries,
                                                     QString* error)
{
    using Entries = QList<IconDirEntry>;
    // A group entry ends in a two-byte id where a file entry has a four-byte offset.
    const int entrySize = groupEntries ? 14 : 16;
    if (data.size() < 6 || word(data, 0) != 0 || word(data, 2) != 1)
        return failure<Entries>(error, "no icon directory");
    const int count = word(data, 4);
    if (data.size() < 6 + count * entrySize)
        return failure<Entries>(error, "icon directory cut short");
    Entries entries;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 6 + qsizetype(i) * entrySize;
        IconDirEntry e;
        // One byte cannot hold 256, so 0 stands for it.
        e.width = quint8(data[at]) ? quint8(data[at]) : 256;
        e.height = quint8(data[at + 1]) ? quint8(data[at + 1]) : 256;
        e.colourCount = quint8(data[at + 2]);
        e.planes = word(data, at + 4);
        e.bits = word(data, at + 6);
        e.bytes = dword(data, at + 8);
        e.offsetOrId = groupEntries ? word(data, at + 12) : dword(data, at + 12);
        entries.append(e);
    }
    return entries;
}

std::optional<QList<IcoImage>> readIcoFile(const QByteArray& data, QString* error)
{
    const auto entries = readIconDirectory(data, false, error);
    if (!entries)
        return std::nullopt;
    QList<IcoImage> images;
    for (const IconDirEntry& e : *entries) {
        // The offset is widened before the addition, so in a 64-bit build the sum cannot wrap
        // round to a small number.
        if (qsizetype(e.offsetOrId) + e.bytes > data.size())
            return failure<QList<IcoImage>>(error, "image beyond the end of the file");
        const auto dib = readIconDib(data.mid(e.offsetOrId, e.bytes), error);
        // readIconDib has already set the reason.
        if (!dib)
            return std::nullopt;
        images.append({e, *dib});
    }
    return images;
}
