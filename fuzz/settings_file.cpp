// For any settings file, reading never fails, and a value written reads back exactly while every
// other line of the file stays byte for byte as it was. The input holds the section, the key and
// the value on a line each, then the file.
#include "settings/INIModul.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace settings;

namespace {

QString path;

void require(bool holds, const char* what)
{
    if (holds)
        return;
    fprintf(stderr, "does not hold: %s\n", what);
    abort();
}

QByteArray contentOf(const QString& file)
{
    QFile in(file);
    require(in.open(QIODevice::ReadOnly), "the settings file can be read back");
    return in.readAll();
}

// What the C functions see of a text: everything before its first NUL.
QByteArray cString(const QByteArray& text)
{
    const qsizetype nul = text.indexOf('\0');
    return nul < 0 ? text : text.left(nul);
}

QByteArray read(const QByteArray& section, const QByteArray& key, quint32 size)
{
    QByteArray buffer(qsizetype(size), 'x');
    const quint32 count = GetPrivateProfileStringA(section, key, "(default)", buffer.data(), size,
                                                   QFile::encodeName(path));
    require(count < size && buffer[qsizetype(count)] == '\0', "the value fits its buffer");
    return buffer.left(qsizetype(count));
}

QByteArray withoutCarriageReturn(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool isKeyLine(const QByteArray& line, const QByteArray& key, const QByteArray& value)
{
    const QByteArray text = withoutCarriageReturn(line);
    return text == key + '=' + value || text == key + "=\"" + value + '"';
}

// Names match without regard to case; names that are not UTF-8, byte for byte.
bool sameName(const QByteArray& a, const QByteArray& b)
{
    const QString textA = QString::fromUtf8(a);
    const QString textB = QString::fromUtf8(b);
    if (textA.toUtf8() != a || textB.toUtf8() != b)
        return a.compare(b, Qt::CaseInsensitive) == 0;
    return textA.compare(textB, Qt::CaseInsensitive) == 0;
}

// Whether the file after a write differs from the one before only in the key's line: replaced,
// added, or added with a new section, and the old last line given a line break if it had none.
bool onlyTheKeysLineChanged(const QByteArray& before, const QByteArray& after,
                            const QByteArray& section, const QByteArray& key,
                            const QByteArray& value)
{
    QByteArray whole = before;
    for (const char* lineBreak : {"\r\n", "\n"})
        if (!before.isEmpty() && !before.endsWith('\n') && after.startsWith(before + lineBreak)) {
            whole += lineBreak;
            break;
        }
    const QList<QByteArray> old = whole.split('\n');
    const QList<QByteArray> now = after.split('\n');
    qsizetype same = 0;
    while (same < old.size() && same < now.size() && old[same] == now[same])
        ++same;
    qsizetype sameAtEnd = 0;
    while (sameAtEnd < old.size() - same && sameAtEnd < now.size() - same &&
           old[old.size() - 1 - sameAtEnd] == now[now.size() - 1 - sameAtEnd])
        ++sameAtEnd;
    const QList<QByteArray> removed = old.mid(same, old.size() - same - sameAtEnd);
    const QList<QByteArray> added = now.mid(same, now.size() - same - sameAtEnd);

    if (removed.isEmpty() && added.isEmpty())
        return true;
    if (removed.size() == 1 && added.size() == 1) {
        // The key keeps the name it was stored under.
        const qsizetype equals = removed[0].indexOf('=');
        const QByteArray storedKey = removed[0].left(equals).trimmed();
        return equals >= 0 && sameName(storedKey, key) && isKeyLine(added[0], storedKey, value);
    }
    if (removed.isEmpty() && added.size() == 1)
        return isKeyLine(added[0], key, value);
    return removed.isEmpty() && added.size() == 2 &&
           withoutCarriageReturn(added[0]) == '[' + section + ']' &&
           isKeyLine(added[1], key, value);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // QLockFile names the process holding a lock after the application.
    static QCoreApplication application(*argc, *argv);
    static QTemporaryDir folder;
    require(folder.isValid(), "a scratch folder can be made");
    path = folder.filePath(QStringLiteral("Sarvelo.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> parts = input.split('\n');
    while (parts.size() < 4)
        parts.append(QByteArray());
    const QByteArray section = cString(parts[0]);
    const QByteArray key = cString(parts[1]);
    const QByteArray value = cString(parts[2]);
    const QByteArray content = input.mid(parts[0].size() + parts[1].size() + parts[2].size() + 3);
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(),
                "the settings file can be written");
    }

    // A value read into a short buffer is the start of the one read into a long enough buffer.
    const QByteArray stored = read(section, key, quint32(content.size()) + 16);
    for (quint32 shortSize = 1; shortSize <= 8; ++shortSize)
        require(stored.startsWith(read(section, key, shortSize)), "a cut value starts the value");

    if (WritePrivateProfileStringA(section, key, value, QFile::encodeName(path)) == 0) {
        require(contentOf(path) == content, "a write that fails leaves the file as it was");
        return 0;
    }
    require(read(section, key, quint32(value.size()) + 2) == value, "the value reads back");
    require(onlyTheKeysLineChanged(content, contentOf(path), section, key, value),
            "no line but the key's changed");
    return 0;
}
