#include "OddFiles.h"

const QByteArray newFileLineBreak("\r\n");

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
