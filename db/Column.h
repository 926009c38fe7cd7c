/*
 * Carries one column's name and SQL type details to readCell and cellBinding.
 */
#pragma once

#include "db/Odbc.h"

#include <QString>

namespace db {

struct Column {
    QString name;
    SQLSMALLINT sqlType = SQL_UNKNOWN_TYPE;
    SQLULEN size = 0;
    SQLSMALLINT decimalDigits = 0;
};

} // namespace db
