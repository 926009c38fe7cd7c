#pragma once

#include "db/Odbc.h"

#include <QStringList>

namespace db {

// The attributes of the driver manager's entry for a driver name, as "key=value"; none when
// no driver has that name.
QStringList driverAttributes(SQLHENV environment, const QString& name);

} // namespace db
