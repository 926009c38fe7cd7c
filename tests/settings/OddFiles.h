#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// The file system's odd corners, each made the platform's own way, for the settings file to meet.

// What the lines of a file the writer makes end in.
extern const QByteArray newFileLineBreak;

// The name of the program's folder in the user's configuration folder.
extern const QString userSettingsFolderName;

// The file's content, or "<unreadable>", read as a copy reading its settings reads it. Under
// Windows that shares deletion: a plain open keeps writers from replacing the file while it is
// open, and looks taken one after another would keep it open nearly all the time.
QByteArray contentOf(const QString& path);

// Takes every permission from the file; false where that does not keep it from being read.
bool makeUnreadable(const QString& path);

// Makes a FIFO at the path; false where the platform has none.
bool makeFifo(const QString& path);

// Makes a regular file at the path that opens and then fails every read; false where the
// platform has none.
bool makeFileWhoseReadsFail(const QString& path);

// The permission bits of a file or folder in octal ("600"); empty where the platform has none.
QString modeOf(const QString& path);

// Gives the file or folder to an account other than this user's; false where that cannot be done
// (on Windows, or not as root).
bool giveToAnotherAccount(const QString& path);

// The command that runs a program as an account that has no entry in the account database; empty
// where that cannot be done (on Windows, or not as root).
QStringList accountWithoutEntry();

// A new folder under the system's Program Files folder, for the test to remove; empty where the
// platform has none.
QString newProgramFilesFolder();

// The process's umask for a while, where the platform has one.
class WithUmask {
public:
    explicit WithUmask(unsigned mask);
    ~WithUmask();
    WithUmask(const WithUmask&) = delete;
    WithUmask& operator=(const WithUmask&) = delete;

private:
    unsigned m_saved = 0;
};

// A folder nobody can create files in: no write permission, and for root, which ignores
// permissions, the file system's immutable flag as well.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool holds() const;

private:
    QString m_path;
    bool m_immutable = false;
};

// A file nobody can write: no write permission (on Windows the read-only attribute), and for
// root on Linux, which ignores permissions, the file system's immutable flag as well.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool holds() const;

private:
    QString m_path;
    bool m_immutable = false;
};

// Root reads a file whatever its mode. Without the capabilities that let it, for this thread and
// for a while, a file nobody may read is unreadable for root too.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride();
    ~WithoutPermissionOverride();
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    bool holds() const { return m_saved != nullptr; }

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};
