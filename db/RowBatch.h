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
    // Each cell as the list shows it, worked out where it was read, one after another in one
    // buffer: a cell's text ends at its entry in textEnds and starts where the cell before it
    // ends. A failed cell has none. One buffer, rather than a string each, spares the two
    // threads handing millions of reference counts to and fro.
    std::vector<char16_t> text;
    std::vector<size_t> textEnds;
    size_t rows = 0;
    // Reading stopped after these rows: at the end of the result, or with a failure that comes
    // once the rows before it have been taken.
    bool last = false;
    std::exception_ptr failure;

    void clear()
    {
        cells.clear();
        text.clear();
        textEnds.clear();
        rows = 0;
        last = false;
        failure = nullptr;
    }
};

} // namespace db
