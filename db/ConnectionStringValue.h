#pragma once

#include <QString>

namespace db {

// One value of an ODBC connection string: as it is, or, when it holds ";", "{" or "}", in
// braces with every "}" doubled, so that it can neither end early nor add an attribute.
QString connectionStringValue(const QString& value);

} // namespace db
