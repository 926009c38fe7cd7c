#include "db/FreeTdsConfFiles.h"

#include <pwd.h>
#include <unistd.h>

namespace db {

// FreeTDS finds the user's file through the account's home directory in the password
// database, never through $HOME.
QStringList freeTdsConfFiles()
{
    QStringList files;
    if (const QString named = qEnvironmentVariable("FREETDSCONF"); !named.isEmpty())
        files << named;
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
        files << QString::fromLocal8Bit(account->pw_dir) + QStringLiteral("/.freetds.conf");
    files << QStringLiteral("/etc/freetds/freetds.conf");
    return files;
}

} // namespace db
