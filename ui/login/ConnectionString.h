#pragma once

#include <QString>

// The ODBC connection string for the "SQL Server" driver from the four login fields. A field
// holding ";", "{" or "}" goes in braces with every "}" doubled, so that no field can end
// itself early and add or change an attribute; any other field goes in exactly as typed.
QString connectionString(const QString& server, const QString& user, const QString& password,
                         const QString& database);
