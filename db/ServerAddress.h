#pragma once

#include "db/Odbc.h"

#include <QString>
#include <QStringList>

namespace db {

// The connection string as the driver registered under its DRIVER name takes it. FreeTDS
// understands "host\instance" but not the other ways a server is written on Windows, and it
// reads its settings from the connection string only, never from its odbcinst.ini entry; so
// for FreeTDS the server goes into FreeTDS's own terms and the entry's settings are added.
// Any other driver gets the string as it is.
QString driverConnectionString(SQLHENV environment, const QString& connectionString);

// The same for a FreeTDS entry whose attributes are given as "key=value".
QString freeTdsConnectionString(const QString& connectionString,
                                const QStringList& driverAttributes);

} // namespace db
