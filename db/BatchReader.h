#pragma once

#include "db/Column.h"
#include "db/FetchedBlock.h"
#include "db/RowBatch.h"
#include "db/RowBlock.h"
#include "db/ValueText.h"

#include <atomic>
#include <memory>
#include <vector>

namespace db {

// Reads the rows of an executed statement in two steps that may run on different threads:
// fetching them, a block at a time where the columns allow it and row by row with SQLGetData
// where they do not, on the statement's thread; and turning what was fetched into values and
// each cell's text, anywhere, so that the thread taking the rows has only to store them.
class BatchReader {
public:
    // What rows read one at a time gather at most, values and text together, beyond the row
    // that passes it. A block holds at most what its bound arrays hold.
    static constexpr size_t batchBytes = size_t(4) << 20;

    BatchReader(SQLHSTMT statement, const std::vector<Column>& columns, const ValueText& toText);

    bool readsBlocks() const { return m_block != nullptr; }
    // How many rows one fetch gives at most.
    size_t batchRows() const;
    const ValueText& toText() const { return m_toText; }
    // Fetches the next rows: a block, or rows one at a time until there are mostRows of them
    // or batchBytes. Marks them last at the end of the result or at a failure, which comes
    // after the rows fetched before it; nothing is thrown. While handOver is set, rows read one
    // at a time are handed over rather than wait for the driver to send more.
    void fetch(FetchedBlock& block, size_t mostRows, const std::atomic<bool>* handOver = nullptr);
    // Turns fetched rows into the batch's cells and text; it keeps the rows before one that
    // cannot be turned, and then ends with that failure. Any thread may call it, with its own
    // copy of the text conversion.
    void convert(FetchedBlock& block, RowBatch& batch, const ValueText& toText) const;
    // Both, on this thread.
    void read(RowBatch& batch, size_t mostRows);

private:
    void fetchRowByRow(FetchedBlock& block, size_t mostRows, const std::atomic<bool>* handOver);
    void convertRow(FetchedBlock& block, size_t row, size_t& apart, RowBatch& batch,
                    const ValueText& toText, QString& scratch) const;

    SQLHSTMT m_statement;
    std::vector<Column> m_columns;
    std::unique_ptr<RowBlock> m_block; // none: read row by row
    ValueText m_toText;
};

} // namespace db
