#include "settings/SettingsSystem.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace settings {

namespace {

// The XDG base directory rules take a path from the environment only where it is absolute: a
// relative one would put the settings wherever the program happens to be started.
QString absolutePathFrom(const char* path)
{
    return path && path[0] == '/' ? QFile::decodeName(path) : QString();
}

QString homeFolder()
{
    const QString home = absolutePathFrom(getenv("HOME"));
    if (!home.isEmpty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return absolutePathFrom(found->pw_dir);
}

bool isOwnAndWritable(const QByteArray& path, int access)
{
    struct stat status {};
    return stat(path.constData(), &status) == 0 && status.st_uid == geteuid() &&
           ::access(path.constData(), access) == 0;
}

} // namespace

qsizetype wholeCharacters(const QByteArray& text, qsizetype limit)
{
    return wholeUtf8Characters(text, limit);
}

bool openForReading(QFile& file)
{
    return file.open(QIODevice::ReadOnly);
}

bool canCreateFilesIn(const QString& folder)
{
    // access() answers for root too: a read-only file system or an immutable folder says no.
    return access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

bool isOwnSettingsFile(const QString& folder, const QString& file)
{
    if (!isOwnAndWritable(QFile::encodeName(folder), W_OK | X_OK))
        return false;
    struct stat status {};
    if (lstat(QFile::encodeName(file).constData(), &status) != 0)
        return errno == ENOENT;
    return isOwnAndWritable(QFile::encodeName(file), W_OK);
}

bool isInstalledProgramFolder(const QString& folder)
{
    const QString installed =
        QFileInfo(QStringLiteral(SARVELO_INSTALLED_BINDIR)).canonicalFilePath();
    return !installed.isEmpty() && QFileInfo(folder).canonicalFilePath() == installed;
}

QString userSettingsFolder()
{
    QString config = absolutePathFrom(getenv("XDG_CONFIG_HOME"));
    if (config.isEmpty()) {
        const QString home = homeFolder();
        if (home.isEmpty())
            return {};
        config = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config + QStringLiteral("/sarvelo"));
}

bool makePrivateFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    if (parent != folder && !makePrivateFolder(parent))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    if (mkdir(path.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(folder).isDir();
    // mkdir leaves out what the umask takes away; the folder is to be the owner's, whole.
    return chmod(path.constData(), 0700) == 0;
}

} // namespace settings
