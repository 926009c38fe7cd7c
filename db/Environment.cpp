/*
 * Makes the ODBC environment on the first call and returns the same handle from then on; an
 * attempt that throws is made again at the next call.
 */
#include "db/Environment.h"

#include "db/Diagnostics.h"

namespace db {

namespace {

SQLHENV makeEnvironment()
{
    SQLHENV environment = SQL_NULL_HENV;
    // Without a handle there are no records to read, so check cannot report this.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        throw Error(NoDiagnostics, QStringLiteral("The ODBC driver manager could not be started."));
    check(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION,
                        reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, environment);
    return environment;
}

} // namespace

SQLHENV odbcEnvironment()
{
    static const SQLHENV environment = makeEnvironment();
    return environment;
}

} // namespace db
