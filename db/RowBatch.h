#pragma once

#include "db/Error.h"
#include "db/Value.h"

#include <exception>
#include <variant>
#include <vector>

namespace db {

// Rows of a result as they pass from the thread that reads them to the one that takes them.
struct RowBatch {
    // Row after row, every column of each; a cell that could not be read holds its failure.
    std::vector<std::variant<Value, Error>> cells;
    size_t rows = 0;
    // Reading stopped after these rows: at the end of the result, or with a failure that comes
    // once the rows before it have been taken.
    bool last = false;
    std::exception_ptr failure;

    void clear()
    {
        cells.clear();
        rows = 0;
        last = false;
        failure = nullptr;
    }
};

} // namespace db
