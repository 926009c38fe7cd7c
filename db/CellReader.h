#pragma once

#include "db/Column.h"
#include "db/Value.h"

namespace db {

// Reads one cell of the current row with SQLGetData, in the C type that keeps its SQL kind.
// Columns must be read in ascending order.
Value readCell(SQLHSTMT statement, SQLUSMALLINT number, const Column& column);

} // namespace db
