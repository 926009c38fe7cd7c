/*
 * Fills a RowBatch from an executed statement. read repeats nextRow, which moves to the next row,
 * and readRow, which appends its cells, then their texts, then the counts that decide when the
 * batch is full. With a RowBlock the rows come from its blocks; without one each row is fetched
 * and its cells are read singly. An exception in these steps ends up in the batch as its failure.
 */
#include "db/BatchReader.h"

#include "db/Diagnostics.h"

namespace db {

namespace {

// Rows read one at a time are handed over in batches of this many, or fewer where their
// values reach the batch's bytes first.
constexpr size_t rowByRowBatchRows = 64;

size_t heldBytes(const std::variant<Value, Error>& cell)
{
    constexpr size_t own = sizeof(std::variant<Value, Error>);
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

void BatchReader::read(RowBatch& batch, size_t mostRows, const std::atomic<bool>* handOver)
{
    try {
        while (batch.rows < mostRows && batch.bytes < batchBytes) {
            const bool fetches = !m_block || m_block->needsFetch();
            // At least one row goes in before handOver counts, so a hand-over never yields an
            // empty batch. Rows already in the block need no fetch and are still taken. last stays
            // unset, as more rows may follow.
            if (batch.rows > 0 && fetches && handOver && handOver->load())
                break;
            if (!nextRow()) {
                batch.last = true;
                break;
            }
            readRow(batch);
        }
    } catch (...) {
        batch.last = true;
        batch.failure = std::current_exception();
    }
}

// A row goes into the batch whole, with its text, or not at all: one that runs out of memory
// part-way leaves the rows before it as they were.
void BatchReader::readRow(RowBatch& batch)
{
    const size_t firstCell = batch.cells.size();
    const size_t textSize = batch.text.size();
    try {
        readCells(batch.cells);
        addTexts(batch, firstCell);
    } catch (...) {
        batch.cells.erase(batch.cells.begin() + qsizetype(firstCell), batch.cells.end());
        // Each finished cell has exactly one entry in textEnds, so firstCell also marks where this
        // row's ends begin.
        batch.textEnds.resize(std::min(batch.textEnds.size(), firstCell));
        batch.text.resize(textSize);
        throw;
    }
    size_t bytes = (batch.text.size() - textSize) * sizeof(char16_t);
    for (size_t i = firstCell; i < batch.cells.size(); ++i)
        bytes += heldBytes(batch.cells[i]) + sizeof(size_t);
    batch.bytes += bytes;
    ++batch.rows;
}

void BatchReader::readCells(std::vector<std::variant<Value, Error>>& cells)
{
    if (m_block) {
        m_block->read(cells);
        return;
    }
    for (size_t i = 0; i < m_columns.size(); ++i) {
        try {
            cells.emplace_back(readCell(m_statement, SQLUSMALLINT(i + 1), m_columns[i]));
        } catch (const Error& failure) {
            // A db::Error spoils just its own cell and the row goes on; other exceptions, such as
            // running out of memory, reach readRow and undo the row.
            cells.emplace_back(failure);
        }
    }
}

void BatchReader::addTexts(RowBatch& batch, size_t firstCell) const
{
    for (size_t i = firstCell; i < batch.cells.size(); ++i) {
        const Value* value = std::get_if<Value>(&batch.cells[i]);
        if (value && value->kind() != Value::Kind::Text) {
            const QString text = m_toText(*value);
            batch.text.insert(batch.text.end(), text.utf16(), text.utf16() + text.size());
        }
        // Each cell gets an end, even one that adds no text: an integer 42, a text cell and an
        // integer 7 give the text 427 and the ends 2, 2 and 3.
        batch.textEnds.push_back(batch.text.size());
    }
}

bool BatchReader::nextRow()
{
    if (m_block)
        return m_block->next();
    const SQLRETURN result = SQLFetch(m_statement);
    if (result == SQL_NO_DATA)
        return false;
    check(result, SQL_HANDLE_STMT, m_statement);
    return true;
}

} // namespace db
