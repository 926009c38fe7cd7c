#include "OddFiles.h"

#include <QDir>
#include <qt_windows.h>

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

// Windows' file system has no FIFOs, and no regular file whose reads fail; a folder's read-only
// attribute does not keep files from being made in it, and a file's does not keep it from being
// read. The cases that need them are skipped, each saying so.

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

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : m_path(path) {}

ReadOnlyFolder::~ReadOnlyFolder() = default;

bool ReadOnlyFolder::holds() const
{
    return false;
}

struct WithoutPermissionOverride::Saved {};

WithoutPermissionOverride::WithoutPermissionOverride() = default;

WithoutPermissionOverride::~WithoutPermissionOverride() = default;
