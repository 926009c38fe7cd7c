#pragma once

#include "db/Error.h"
#include "db/Odbc.h"
#include "db/Value.h"

#include <exception>
#include <utility>
#include <variant>
#include <vector>

namespace db {

// Rows as the statement's thread fetched them, to be turned into values and text on another
// while the statement fetches the next ones: a copy of the bound arrays, and the cells they
// could not hold, read from the statement while it stood on their row. Rows read one at a
// time have every cell read that way.
struct FetchedBlock {
    using Cell = std::variant<Value, Error>;

    size_t rows = 0;
    // Per column: rows × the column's width of data, and an indicator a row.
    std::vector<std::vector<char>> data;
    std::vector<std::vector<SQLLEN>> indicators;
    // Whole rows the driver could not convert; their cells are all read apart.
    std::vector<bool> rowFailed;
    // Cells read apart, as row × columns + column, in ascending order.
    std::vector<std::pair<size_t, Cell>> readApart;
    // What the cells read apart hold, about.
    size_t readApartBytes = 0;
    // Reading stopped after these rows: at the end of the result, or with a failure that comes
    // once the rows before it have been taken.
    bool last = false;
    std::exception_ptr failure;

    void clear()
    {
        rows = 0;
        readApart.clear();
        readApartBytes = 0;
        last = false;
        failure = nullptr;
    }
};

} // namespace db
