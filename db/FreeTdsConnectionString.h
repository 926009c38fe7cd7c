#pragma once

#include <QString>
#include <QStringList>

namespace db {

// Whether a driver entry, its attributes given as "key=value", is FreeTDS's.
bool namesFreeTds(const QStringList& driverAttributes);

// The connection string as FreeTDS takes it. FreeTDS understands "host\instance" but not the
// other ways a server is written on Windows, and it reads its settings from the connection
// string only, never from its odbcinst.ini entry; so the server goes into FreeTDS's own terms
// and the entry's settings are added. A server that names a section of the freetds.conf FreeTDS
// reads is passed by that name, so that the section's host, port, encryption and certificate
// checks apply; the entry's settings then add only what the section leaves unsaid. A [global]
// line gives way to the entry's, and its encryption applies only where it is the stronger.
QString freeTdsConnectionString(const QString& connectionString,
                                const QStringList& driverAttributes);

} // namespace db
