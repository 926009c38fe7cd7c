#pragma once

#include "db/Odbc.h"

namespace db {

// The process's one ODBC 3 environment, made by the first connection and kept to the end.
SQLHENV odbcEnvironment();

} // namespace db
