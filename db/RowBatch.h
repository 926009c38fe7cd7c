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
    // ends. A text value is its own text and takes none here, nor does a failed cell. One
    // buffer, rather than a string each, spares the two threads handing millions of reference
    // counts to and fro.
    std::vector<char16_t> text;
    std::vector<size_t> textEnds;
    size_t rows = 0;
    // What the values and their text hold, about.
    size_t bytes = 0;
    // Reading stopped after these rows: at the end of the result, or with a failure that comes
    // once the rows before it have been taken.
    bool last = false;
    std::exception_ptr failure;

    // Keeps the room of a batch of ordinary rows for the next one, not that of a huge row.
    void clear(size_t keptBytes)
    {
        cells.clear();
        text.clear();
        textEnds.clear();
        if (text.capacity() * sizeof(char16_t) > keptBytes)
            std::vector<char16_t>().swap(text);
        rows = 0;
        bytes = 0;
        last = false;
        failure = nullptr;
    }
};

} // namespace db
