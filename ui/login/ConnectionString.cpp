/*
 * Builds the driver string from escaped fields: plain values s, u, p and d give
 * SERVER=s;UID=u;PWD=p;DATABASE=d after the driver part, with the database last.
 */
#include "ui/login/ConnectionString.h"

#include "db/ConnectionStringValue.h"

QString connectionString(const QString& server, const QString& user, const QString& password,
                         const QString& database)
{
    return QStringLiteral("DRIVER={SQL Server};SERVER=") + db::connectionStringValue(server) +
           QStringLiteral(";UID=") + db::connectionStringValue(user) + QStringLiteral(";PWD=") +
           db::connectionStringValue(password) + QStringLiteral(";DATABASE=") +
           db::connectionStringValue(database);
}
