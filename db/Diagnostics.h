#pragma once

#include "db/Error.h"
#include "db/Odbc.h"

namespace db {

// The failure a handle's diagnostic records describe: the first record's native error, and
// the texts of all records, one per line.
Error diagnosticsError(SQLSMALLINT handleType, SQLHANDLE handle);

// Throws the handle's diagnostics when the call did not succeed.
void check(SQLRETURN result, SQLSMALLINT handleType, SQLHANDLE handle);

} // namespace db
