#pragma once

#include "db/Column.h"
#include "db/RowBatch.h"
#include "db/RowBlock.h"
#include "db/ValueText.h"

#include <memory>
#include <vector>

namespace db {

// Reads the rows of an executed statement into batches: a block at a time where the columns
// allow it, row by row with SQLGetData where they do not. Each cell's text is made as it is
// read, so that the thread taking the rows has only to store it.
class BatchReader {
public:
    BatchReader(SQLHSTMT statement, const std::vector<Column>& columns, const ValueText& toText);

    // How many rows a batch takes: one block's worth.
    size_t batchRows() const;
    // Adds up to mostRows rows to the batch and marks it last at the end of the result or at
    // a failure; nothing is thrown.
    void read(RowBatch& batch, size_t mostRows);

private:
    bool fetchRow();
    void readRow(std::vector<std::variant<Value, Error>>& cells);
    void addTexts(RowBatch& batch) const;

    SQLHSTMT m_statement;
    std::vector<Column> m_columns;
    std::unique_ptr<RowBlock> m_block; // none: read row by row
    ValueText m_toText;
};

} // namespace db
