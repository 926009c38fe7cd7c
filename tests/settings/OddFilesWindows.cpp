#include "OddFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <qt_windows.h>
#include <shlobj.h>

const QString userSettingsFolderName = QStringLiteral("Sarvelo");
const QByteArray newFileLineBreak("\r\n");

QByteArray contentOf(const QString& path)
{
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                    GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return QByteArray("<unreadable>");
    QByteArray content;
    char block[4096];
    DWORD read = 0;
    while (ReadFile(handle, block, sizeof block, &read, nullptr) && read > 0)
        content.append(block, qsizetype(read));
    CloseHandle(handle);
    return content;
}

// Windows' file system has no FIFOs, and no regular file whose reads fail; a file's read-only
// attribute does not keep it from being read. The cases that need them are skipped, each saying so.

bool makeUnreadable(const QString&)
{
    return false;
}

bool makeFifo(const QString&)
{
    return false;
}

bool makeFileWhoseReadsFail(const QString&)
{
    return false;
}

QString modeOf(const QString&)
{
    return {};
}

bool giveToAnotherAccount(const QString&)
{
    return false;
}

QStringList accountWithoutEntry()
{
    return {};
}

QString newProgramFilesFolder()
{
    PWSTR path = nullptr;
    const bool found = SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path));
    const QString programFiles =
        found ? QDir::fromNativeSeparators(QString::fromWCharArray(path)) : QString();
    CoTaskMemFree(path);
    if (programFiles.isEmpty())
        return {};
    const QString folder =
        programFiles + QStringLiteral("/Sarvelo test %1").arg(GetCurrentProcessId());
    return QDir().mkpath(folder) ? folder : QString();
}

WithUmask::WithUmask(unsigned) {}

WithUmask::~WithUmask() = default;

namespace {

QString probeIn(const QString& folder)
{
    return QDir::toNativeSeparators(folder + QStringLiteral("/probe"));
}

bool canMakeFileIn(const QString& folder)
{
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t*>(probeIn(folder).utf16()), GENERIC_WRITE, 0,
                    nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

// The tests run Wine as root, whom no permission keeps out of a folder, and a folder's read-only
// attribute does not keep files from being made in it either. Linux's immutable flag does, set on
// the Linux folder behind drive Z: by chattr started as a Linux program (which only root may).
// Wine gives back none of that program's exit status, so whether the flag took is seen by trying
// to make a file.
bool startChattr(const QString& path, bool immutable)
{
    return QProcess::startDetached(
        QStringLiteral("Z:\\usr\\bin\\chattr"),
        {immutable ? QStringLiteral("+i") : QStringLiteral("-i"), path.mid(2)});
}

bool setImmutable(const QString& folder, bool immutable)
{
    const QString path = QDir::fromNativeSeparators(folder);
    if (!path.startsWith(QStringLiteral("Z:/"), Qt::CaseInsensitive))
        return false;
    const QDeadlineTimer deadline(10'000);
    for (;;) {
        if (!startChattr(path, immutable))
            return false;
        while (canMakeFileIn(folder) == immutable) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        // A probe made just before the flag took, whose deleting the flag then refused, is
        // taken away with the flag cleared, and the flag set again.
        if (!immutable || !QFileInfo::exists(probeIn(folder)))
            return true;
        if (!startChattr(path, false))
            return false;
        while (!DeleteFileW(reinterpret_cast<const wchar_t*>(probeIn(folder).utf16()))) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
    }
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : m_path(path)
{
    m_immutable = setImmutable(path, true);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_immutable)
        setImmutable(m_path, false);
}

bool ReadOnlyFolder::holds() const
{
    return m_immutable;
}

ReadOnlyFile::ReadOnlyFile(const QString& path) : m_path(path)
{
    m_immutable =
        SetFileAttributesW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                           FILE_ATTRIBUTE_READONLY);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_immutable)
        SetFileAttributesW(
            reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(m_path).utf16()),
            FILE_ATTRIBUTE_NORMAL);
}

bool ReadOnlyFile::holds() const
{
    return m_immutable;
}

struct WithoutPermissionOverride::Saved {};

WithoutPermissionOverride::WithoutPermissionOverride() = default;

WithoutPermissionOverride::~WithoutPermissionOverride() = default;
