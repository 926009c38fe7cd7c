#include "OddFiles.h"

#include <QFile>
#include <QProcess>
#include <linux/capability.h>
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
    return QFile::link(QStringLiteral("/proc/self/mem"), path);
}

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : m_path(path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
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
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (syscall(SYS_capset, &saved->header, reduced) == 0)
        m_saved = std::move(saved);
}

WithoutPermissionOverride::~WithoutPermissionOverride()
{
    if (m_saved)
        syscall(SYS_capset, &m_saved->header, m_saved->data);
}
