/*
 * Turns the rows of an executed statement into batches of values and display text, in two steps.
 * The first fills a block, from bound arrays or, where the columns could not be bound, cell by
 * cell from the driver; the second appends those rows to a batch and makes their text. A failure
 * travels inside the block and then the batch, behind the rows that came before it, with the mark
 * that nothing follows. The second step never uses the statement handle, which lets it run on
 * another thread.
 */
#include "db/BatchReader.h"

#include "db/CellReader.h"
#include "db/Diagnostics.h"

namespace db {

namespace {

// Rows read one at a time are handed over in batches of this many, or fewer where their
// values reach the batch's bytes first.
constexpr size_t rowByRowBatchRows = 64;

// Counts the cell itself plus the text or bytes it holds: a decimal 12.50 adds five UTF-16 units,
// so 10 bytes, while an integer or a stored Error adds nothing.
size_t heldBytes(const FetchedBlock::Cell& cell)
{
    constexpr size_t own = sizeof(FetchedBlock::Cell);
    const Value* value = std::get_if<Value>(&cell);
    if (!value)
        return own;
    switch (value->kind()) {
    case Value::Kind::Text:
    case Value::Kind::Decimal:
        return own + size_t(value->toString().size()) * sizeof(char16_t);
    case Value::Kind::Binary:
        return own + size_t(value->toBytes().size());
    default:
        return own;
    }
}

} // namespace

BatchReader::BatchReader(SQLHSTMT statement, const std::vector<Column>& columns,
                         const ValueText& toText)
    : m_statement(statement), m_columns(columns), m_block(RowBlock::bind(statement, columns)),
      m_toText(toText)
{
}

size_t BatchReader::batchRows() const
{
    return m_block ? m_block->rowsPerBlock() : rowByRowBatchRows;
}

void BatchReader::fetch(FetchedBlock& block, size_t mostRows, const std::atomic<bool>* handOver)
{
    // The row limit and the hand-over flag play no part here, as a block's size was settled when
    // it was bound.
    if (m_block)
        m_block->fetch(block);
    else
        fetchRowByRow(block, mostRows, handOver);
}

void BatchReader::read(RowBatch& batch, size_t mostRows)
{
    FetchedBlock block;
    fetch(block, mostRows);
    convert(block, batch, m_toText);
}

// A row read part-way when memory runs out is left out: the rows before it stay as they were.
void BatchReader::fetchRowByRow(FetchedBlock& block, size_t mostRows,
                                const std::atomic<bool>* handOver)
{
    block.clear();
    const size_t count = m_columns.size();
    try {
        while (block.rows < mostRows && block.readApartBytes < batchBytes) {
            // Waits for at least one row, so that a hand-over never gives an empty block that is
            // not the end.
            if (block.rows > 0 && handOver && handOver->load())
                break;
            const SQLRETURN result = SQLFetch(m_statement);
            if (result == SQL_NO_DATA) {
                block.last = true;
                break;
            }
            check(result, SQL_HANDLE_STMT, m_statement);
            const size_t firstCell = block.readApart.size();
            try {
                size_t bytes = 0;
                for (size_t i = 0; i < count; ++i) {
                    FetchedBlock::Cell cell = Value();
                    try {
                        cell = readCell(m_statement, SQLUSMALLINT(i + 1), m_columns[i]);
                    } catch (const Error& failure) {
                        // A cell that cannot be read becomes its own Error and the row goes on.
                        // Other exceptions, such as running out of memory, drop the row.
                        cell = failure;
                    }
                    bytes += heldBytes(cell);
                    // Cells are numbered through the whole block: with five columns, the fourth
                    // cell of the third row is 2 * 5 + 3 = 13.
                    block.readApart.emplace_back(block.rows * count + i, std::move(cell));
                }
                block.readApartBytes += bytes;
            } catch (...) {
                block.readApart.erase(block.readApart.begin() + qsizetype(firstCell),
                                      block.readApart.end());
                throw;
            }
            ++block.rows;
        }
    } catch (...) {
        block.last = true;
        block.failure = std::current_exception();
    }
}

void BatchReader::convert(FetchedBlock& block, RowBatch& batch, const ValueText& toText) const
{
    batch.last = block.last;
    batch.failure = block.failure;
    // The position in readApart, carried from row to row. Only the next entry is ever compared, so
    // the entries must be in ascending order of cell number.
    size_t apart = 0;
    QString scratch;
    for (size_t row = 0; row < block.rows; ++row) {
        try {
            convertRow(block, row, apart, batch, toText, scratch);
        } catch (...) {
            batch.last = true;
            batch.failure = std::current_exception();
            return;
        }
    }
}

// A row goes into the batch whole, with its text, or not at all: one that runs out of memory
// part-way leaves the rows before it as they were.
void BatchReader::convertRow(FetchedBlock& block, size_t row, size_t& apart, RowBatch& batch,
                             const ValueText& toText, QString& scratch) const
{
    const size_t count = m_columns.size();
    const size_t firstCell = batch.cells.size();
    const size_t textSize = batch.text.size();
    try {
        for (size_t i = 0; i < count; ++i) {
            const size_t index = row * count + i;
            if (apart < block.readApart.size() && block.readApart[apart].first == index) {
                batch.cells.push_back(std::move(block.readApart[apart].second));
                ++apart;
                continue;
            }
            try {
                const CellBinding& binding = m_block->bindings()[i];
                // Gives no value for a cell too long for its binding, so such a cell has to come
                // through readApart instead.
                std::optional<Value> value =
                    boundCell(binding, block.data[i].data() + row * size_t(binding.width),
                              block.indicators[i][row]);
                batch.cells.emplace_back(std::move(*value));
            } catch (const Error& failure) {
                batch.cells.emplace_back(failure);
            }
        }
        for (size_t i = firstCell; i < batch.cells.size(); ++i) {
            const Value* value = std::get_if<Value>(&batch.cells[i]);
            // A Text value already holds its text and an Error has none, so for both the end
            // stored below equals the one before it, an empty range.
            if (value && value->kind() != Value::Kind::Text) {
                // Kept from cell to cell, so that most cells' text takes no allocation.
                scratch.truncate(0);
                toText.appendTo(*value, scratch);
                batch.text.insert(batch.text.end(), scratch.utf16(),
                                  scratch.utf16() + scratch.size());
            }
            batch.textEnds.push_back(batch.text.size());
        }
    } catch (...) {
        batch.cells.erase(batch.cells.begin() + qsizetype(firstCell), batch.cells.end());
        // One end is stored for each cell, so the cell count before this row is also the count of
        // ends to keep.
        batch.textEnds.resize(std::min(batch.textEnds.size(), firstCell));
        batch.text.resize(textSize);
        throw;
    }
    // Added only once the row is complete, so a row that was undone never counts: its text, its
    // cells and one stored end for each cell.
    size_t bytes = (batch.text.size() - textSize) * sizeof(char16_t);
    for (size_t i = firstCell; i < batch.cells.size(); ++i)
        bytes += heldBytes(batch.cells[i]) + sizeof(size_t);
    batch.bytes += bytes;
    ++batch.rows;
}

} // namespace db
