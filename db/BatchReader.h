#pragma once

#include "db/Column.h"
#include "db/RowBatch.h"
#include "db/RowBlock.h"
#include "db/ValueText.h"

#include <atomic>
#include <memory>
#include <vector>

namespace db {

// Reads the rows of an executed statement into batches: a block at a time where the columns
// allow it, row by row with SQLGetData where they do not. Each cell's text is made as it is
// read, so that the thread taking the rows has only to store it.
class BatchReader {
public:
    // What one batch holds at most, values and text together, beyond the row that passes it.
    static constexpr size_t batchBytes = size_t(4) << 20;

    BatchReader(SQLHSTMT statement, const std::vector<Column>& columns, const ValueText& toText);

    // How many rows a batch takes: one block's worth.
    size_t batchRows() const;
    // Adds rows to the batch until it holds mostRows of them or batchBytes, and marks it last
    // at the end of the result or at a failure, which comes after the rows read before it;
    // nothing is thrown. While handOver is set, the rows read so far are handed over rather
    // than wait for the driver to fetch more.
    void read(RowBatch& batch, size_t mostRows, const std::atomic<bool>* handOver = nullptr);

private:
    bool nextRow();
    void readRow(RowBatch& batch);
    void readCells(std::vector<std::variant<Value, Error>>& cells);
    void addTexts(RowBatch& batch, size_t firstCell) const;

    SQLHSTMT m_statement;
    std::vector<Column> m_columns;
    std::unique_ptr<RowBlock> m_block; // none: read row by row
    ValueText m_toText;
};

} // namespace db
