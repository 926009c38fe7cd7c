#pragma once

#include "db/Column.h"
#include "db/Value.h"

#include <optional>

namespace db {

// The most bytes of one long value that are read; what lies beyond stays on the server. Far
// more than any list can show, and a bound on what a runaway driver can make a read take.
constexpr size_t longValueCeiling = size_t(64) << 20;

// Reads one cell of the current row with SQLGetData, in the C type that keeps its SQL kind.
// Columns must be read in ascending order.
Value readCell(SQLHSTMT statement, SQLUSMALLINT number, const Column& column);

// How a column's cells go into a bound buffer: the C type readCell uses and the bytes one cell
// takes. A width of 0 means the column is long or of unknown size, and only readCell reads it.
struct CellBinding {
    Value::Kind kind = Value::Kind::Text;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0;
};
CellBinding cellBinding(const Column& column);

// Whether a cell fetched into a bound buffer is all there, so that boundCell gives its value
// or its failure rather than nothing.
bool boundCellFits(const CellBinding& binding, SQLLEN indicator);

// The value of a cell fetched into a bound buffer, the same readCell gives; nothing if the
// value did not fit the buffer and must be read with readCell.
std::optional<Value> boundCell(const CellBinding& binding, const char* data, SQLLEN indicator);

} // namespace db
