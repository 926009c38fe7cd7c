#include "ui/login/ConnectionString.h"

QString connectionString(const QString& server, const QString& user, const QString& password,
                         const QString& database)
{
    return QStringLiteral("DRIVER={SQL Server};SERVER=") + connectionStringValue(server) +
           QStringLiteral(";UID=") + connectionStringValue(user) + QStringLiteral(";PWD=") +
           connectionStringValue(password) + QStringLiteral(";DATABASE=") +
           connectionStringValue(database);
}
