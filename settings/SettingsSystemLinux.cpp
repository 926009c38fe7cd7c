#include "settings/SettingsSystem.h"

#include <QStandardPaths>
#include <unistd.h>

namespace settings {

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

QString userSettingsFolder()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : config + QStringLiteral("/sarvelo");
}

} // namespace settings
