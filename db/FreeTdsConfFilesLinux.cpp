#include "db/FreeTdsConfFiles.h"

#include <pwd.h>
#include <unistd.h>

namespace db {

// FreeTDS takes $FREETDS as set, even empty, and finds the user's file through the account's
// home directory in the password database, never through $HOME.
QStringList freeTdsConfFiles()
{
    QStringList files;
    if (qEnvironmentVariableIsSet("FREETDSCONF"))
        files << qEnvironmentVariable("FREETDSCONF");
    if (qEnvironmentVariableIsSet("FREETDS"))
        files << qEnvironmentVariable("FREETDS") + QStringLiteral("/etc/freetds.conf");
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
        files << QString::fromLocal8Bit(account->pw_dir) + QStringLiteral("/.freetds.conf");
    files << QStringLiteral("/etc/freetds/freetds.conf");
    return files;
}

} // namespace db
