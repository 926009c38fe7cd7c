#include "settings/INIModul.h"

#include "settings/ProfileFile.h"
#include "settings/SettingsSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>
#include <cstring>

namespace settings {

namespace {

QString pathFromLocal8Bit(const char* path)
{
    return QString::fromLocal8Bit(path);
}

// The most bytes one character takes in 8-bit text: UTF-8's longest sequence.
constexpr qsizetype bytesPerCharacter = 4;

// The first count characters of a text, a character outside the BMP (two UTF-16 units) counted
// once and never cut in half.
QString firstCharacters(const QString& text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count && end < text.size(); ++taken) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.first(end);
}

// A settings file holds a few short lines: a larger file is none, and reading it whole could
// take more memory than there is.
constexpr qint64 largestFile = 64 * 1024 * 1024;

// How long a write waits for another copy's write to finish, or for another program to let go
// of the file it replaces, before it gives up.
constexpr int lockWait = 5000;
constexpr int lockRetry = 5;

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!openForReading(file) || file.size() > largestFile)
        return std::nullopt;
    QByteArray content = file.readAll();
    // What a failed read returned is not the file, and a write must not replace the file with it.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

enum class Saved { Yes, No, NotReplaced };

// Writes the content to a sibling file and renames it over the file at the path.
Saved save(const QString& path, const QByteArray& content)
{
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return Saved::No;
    // Which servers, databases and logins a user works with is for that user's eyes alone; a file
    // that exists already keeps the permissions its owner gave it.
    if (isNew && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Saved::No;
    if (out.commit())
        return Saved::Yes;
    return out.error() == QFileDevice::RenameError ? Saved::NotReplaced : Saved::No;
}

// Whether a lock that could not be taken is another copy's, which lets go in a moment. Windows
// reports a lock file it may not make as one that exists, so a lock file that is not there
// counts as held only where one can be made.
bool heldByAnotherCopy(const QLockFile& lock, const QString& lockPath)
{
    if (lock.error() != QLockFile::LockFailedError)
        return false;
    const QFileInfo info(lockPath);
    return info.exists() || canCreateFilesIn(info.absolutePath());
}

// Where this process keeps its settings, decided once so that the reads and writes of one sign-in
// go to one file whatever happens to the folders meanwhile.
struct Location {
    QString beside;     // the file named after the program, in its folder
    QString user;       // the user's own file, or empty where the system names no place for it
    bool besideIsOwn{}; // the file beside the program takes this user's writes
    bool installed{};   // the program installed for all users, which never reads beside itself
};

Location decideLocation()
{
    const QString folder = QCoreApplication::applicationDirPath();
    Location location;
    location.beside = folder + u'/' +
                      QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                      QStringLiteral(".ini");
    const QString userFolder = userSettingsFolder();
    if (!userFolder.isEmpty())
        location.user = userFolder + QStringLiteral("/sarvelo.ini");
    location.installed = isInstalledProgramFolder(folder);
    location.besideIsOwn = !location.installed && isOwnSettingsFile(folder, location.beside);
    return location;
}

const Location& location()
{
    static const Location decided = decideLocation();
    return decided;
}

} // namespace

QString settingsFilePath()
{
    const Location& where = location();
    if (where.installed)
        return where.user;
    if (where.besideIsOwn)
        return where.beside;
    // A folder another account keeps shows its values until this user has saved a choice.
    return !where.user.isEmpty() && QFileInfo::exists(where.user) ? where.user : where.beside;
}

QString settingsFilePathToWrite()
{
    const Location& where = location();
    if (where.besideIsOwn)
        return where.beside;
    if (where.user.isEmpty() || !makePrivateFolder(QFileInfo(where.user).absolutePath()))
        return {};
    return where.user;
}

QString GetIniValue(const QString& section, const QString& key, const QString& defaultValue,
                    const QString& path, qint16 size)
{
    if (size <= 0)
        return {};
    // The buffer holds size characters however many bytes each takes; the limit counts
    // characters, not bytes.
    QByteArray buffer(qsizetype(size) * bytesPerCharacter, ' ');
    const quint32 count =
        GetPrivateProfileStringA(section.toLocal8Bit().constData(), key.toLocal8Bit().constData(),
                                 defaultValue.toLocal8Bit().constData(), buffer.data(),
                                 quint32(buffer.size()), path.toLocal8Bit().constData());
    return firstCharacters(QString::fromLocal8Bit(buffer.constData(), qsizetype(count)), size - 1);
}

quint32 GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, quint32 size, const char* path)
{
    if (size == 0)
        return 0;
    const QFileInfo info(pathFromLocal8Bit(path));
    std::optional<QByteArray> content;
    if (info.isFile())
        content = readFile(info.filePath());
    std::optional<QByteArray> stored;
    if (content)
        stored = ProfileFile(*content).value(section, key);
    // The buffer goes back as a C string: a value holding a NUL byte ends there, and so does the
    // count.
    QByteArray value = stored ? *stored : QByteArray(defaultValue);
    if (const qsizetype nul = value.indexOf('\0'); nul >= 0)
        value.truncate(nul);
    // As Windows does, a default loses the spaces it ends in.
    if (!stored)
        while (value.endsWith(' '))
            value.chop(1);

    const qsizetype count = wholeCharacters(value, qsizetype(size) - 1);
    std::memcpy(buffer, value.constData(), size_t(count));
    buffer[count] = '\0';
    return quint32(count);
}

qint32 WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                  const char* path)
{
    // No path is no place this user may keep settings: nothing to write, and no lock beside it.
    if (path[0] == '\0')
        return 0;
    // Two copies rewriting the file at once would drop each other's keys: each read-modify-write
    // holds <file>.lock, taken over when its process died or it is older than 30 s (QLockFile).
    // It is tried every few milliseconds: QLockFile's own wait doubles its pauses, and a copy
    // would look only five times in the five seconds, missing the gaps between the other's writes.
    // A lock file that cannot be made never will be, and is not waited for.
    const QString lockPath = pathFromLocal8Bit(path) + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryLock(0)) {
        if (!heldByAnotherCopy(lock, lockPath) || waited.hasExpired(lockWait))
            return 0;
        QThread::msleep(lockRetry);
    }
    const QFileInfo info(pathFromLocal8Bit(path));
    QByteArray content;
    if (info.exists()) {
        // A file that cannot be read is left alone rather than replaced by one key.
        const auto existing = info.isFile() ? readFile(info.filePath()) : std::nullopt;
        if (!existing)
            return 0;
        content = *existing;
    }
    ProfileFile file(content);
    if (!file.setValue(section, key, value))
        return 0;

    // Windows will not replace a file that another program has open, if only to read it: another
    // copy loading its settings, or a virus scanner looking at the last write. Such a hold lasts
    // moments, so a write whose replacing failed is tried again for a while.
    QElapsedTimer replacing;
    replacing.start();
    for (;;) {
        const Saved saved = save(info.filePath(), file.content());
        if (saved != Saved::NotReplaced || replacing.hasExpired(lockWait))
            return saved == Saved::Yes ? 1 : 0;
        QThread::msleep(lockRetry);
    }
}

} // namespace settings
