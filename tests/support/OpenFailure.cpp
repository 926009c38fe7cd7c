#include "OpenFailure.h"

#include "app/Failure.h"
#include "db/Connection.h"

QString openFailureMessage(const QString& connectionString)
{
    db::Connection probe;
    probe.setConnectionString(connectionString);
    try {
        probe.Open();
    } catch (...) {
        return failureMessage(QStringLiteral("Failed to connect to SQL server."), currentFailure());
    }
    return QStringLiteral("<opened>");
}
