/*
 * Makes the odd files on Linux with Qt, POSIX calls and the chattr and setpriv programs. The free
 * functions report through their return value what could not be done, while the classes change
 * state in the constructor and undo it in the destructor. The read-only classes rely on mode bits
 * for an ordinary user and on the immutable flag for root, so a test asks holds() before it counts
 * on them.
 */
#include "OddFiles.h"

#include <QFile>
#include <QProcess>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

const QString userSettingsFolderName = QStringLiteral("sarvelo");
const QByteArray newFileLineBreak("\n");

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool makeUnreadable(const QString& path)
{
    return QFile::setPermissions(path, {});
}

bool makeFifo(const QString& path)
{
    return mkfifo(QFile::encodeName(path), 0600) == 0;
}

bool makeFileWhoseReadsFail(const QString& path)
{
    // The link leads to the memory of whichever process opens it. Opening succeeds, but reading
    // starts at address 0, which is not mapped, so the read fails.
    return QFile::link(QStringLiteral("/proc/self/mem"), path);
}

QString modeOf(const QString& path)
{
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("<missing>");
    // The mask drops the file type: a regular file's 0100600 becomes 0600, given as "600".
    return QString::number(status.st_mode & 07777, 8);
}

bool giveToAnotherAccount(const QString& path)
{
    const passwd* nobody = getpwnam("nobody");
    return geteuid() == 0 && nobody && nobody->pw_uid != 0 &&
           lchown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

QStringList accountWithoutEntry()
{
    if (geteuid() != 0)
        return {};
    uid_t id = 54321;
    while (getpwuid(id))
        ++id;
    const QString number = QString::number(id);
    // The closing -- ends setpriv's own options, so a caller can append the program and its
    // arguments.
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=") + number,
            QStringLiteral("--regid=") + number, QStringLiteral("--clear-groups"),
            QStringLiteral("--")};
}

QString newProgramFilesFolder()
{
    return {};
}

WithUmask::WithUmask(unsigned mask) : m_saved(umask(mode_t(mask))) {}

WithUmask::~WithUmask()
{
    umask(mode_t(m_saved));
}

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : m_path(path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    // The flag goes on last, since an immutable folder refuses a change of mode; the destructor
    // clears it first for the same reason.
    if (geteuid() == 0)
        m_immutable = QProcess::execute(QStringLiteral("chattr"), {"+i", path}) == 0;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_immutable)
        QProcess::execute(QStringLiteral("chattr"), {"-i", m_path});
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool ReadOnlyFolder::holds() const
{
    return geteuid() != 0 || m_immutable;
}

ReadOnlyFile::ReadOnlyFile(const QString& path) : m_path(path)
{
    QFile::setPermissions(path, QFile::ReadOwner);
    if (geteuid() == 0)
        m_immutable = QProcess::execute(QStringLiteral("chattr"), {"+i", path}) == 0;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_immutable)
        QProcess::execute(QStringLiteral("chattr"), {"-i", m_path});
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

bool ReadOnlyFile::holds() const
{
    return geteuid() != 0 || m_immutable;
}

struct WithoutPermissionOverride::Saved {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
};

WithoutPermissionOverride::WithoutPermissionOverride()
{
    auto saved = std::make_unique<Saved>();
    if (syscall(SYS_capget, &saved->header, saved->data) != 0)
        return;
    __user_cap_data_struct reduced[2] = {saved->data[0], saved->data[1]};
    // Only the effective set loses bits 1 and 2, so 0x7 would become 0x1. The permitted set keeps
    // them, which lets the destructor raise them again.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (syscall(SYS_capset, &saved->header, reduced) == 0)
        m_saved = std::move(saved);
}

WithoutPermissionOverride::~WithoutPermissionOverride()
{
    if (m_saved)
        syscall(SYS_capset, &m_saved->header, m_saved->data);
}
