#include "ui/login/ConnectionString.h"

QString connectionStringValue(const QString& field)
{
    if (!field.contains(u';') && !field.contains(u'{') && !field.contains(u'}'))
        return field;
    QString escaped = field;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

QString connectionString(const QString& server, const QString& user, const QString& password,
                         const QString& database)
{
    return QStringLiteral("DRIVER={SQL Server};SERVER=") + connectionStringValue(server) +
           QStringLiteral(";UID=") + connectionStringValue(user) + QStringLiteral(";PWD=") +
           connectionStringValue(password) + QStringLiteral(";DATABASE=") +
           connectionStringValue(database);
}
