/*
 * Tries the string on a local connection and words the exception in flight; a successful open
 * yields a marker text instead.
 */
#include "OpenFailure.h"

#include "db/Connection.h"
#include "ui/common/Failure.h"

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
