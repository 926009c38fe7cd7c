#include "db/BatchReader.h"

#include "db/Diagnostics.h"

namespace db {

namespace {

// Rows read one at a time may hold long values: a batch of them stops at whichever bound it
// meets first, so that reading ahead stays within a few blocks' memory.
constexpr size_t rowByRowBatchRows = 64;
constexpr size_t rowByRowBatchBytes = 4 << 20;

size_t heldBytes(const std::variant<Value, Error>& cell)
{
    const Value* value = std::get_if<Value>(&cell);
    if (!value)
        return sizeof(Error);
    switch (value->kind()) {
    case Value::Kind::Text:
    case Value::Kind::Decimal:
        return sizeof(Value) + size_t(value->toString().size()) * sizeof(char16_t);
    case Value::Kind::Binary:
        return sizeof(Value) + size_t(value->toBytes().size());
    default:
        return sizeof(Value);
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

void BatchReader::read(RowBatch& batch, size_t mostRows)
{
    size_t bytes = 0;
    try {
        while (batch.rows < mostRows && bytes < rowByRowBatchBytes) {
            if (!(m_block ? m_block->next() : fetchRow())) {
                batch.last = true;
                break;
            }
            if (m_block) {
                m_block->read(batch.cells);
            } else {
                const size_t first = batch.cells.size();
                readRow(batch.cells);
                for (size_t i = first; i < batch.cells.size(); ++i)
                    bytes += heldBytes(batch.cells[i]);
            }
            ++batch.rows;
        }
    } catch (...) {
        batch.last = true;
        batch.failure = std::current_exception();
    }
    addTexts(batch);
}

void BatchReader::addTexts(RowBatch& batch) const
{
    for (size_t i = batch.textEnds.size(); i < batch.cells.size(); ++i) {
        if (const Value* value = std::get_if<Value>(&batch.cells[i])) {
            const QString text = m_toText(*value);
            batch.text.insert(batch.text.end(), text.utf16(), text.utf16() + text.size());
        }
        batch.textEnds.push_back(batch.text.size());
    }
}

bool BatchReader::fetchRow()
{
    const SQLRETURN result = SQLFetch(m_statement);
    if (result == SQL_NO_DATA)
        return false;
    check(result, SQL_HANDLE_STMT, m_statement);
    return true;
}

void BatchReader::readRow(std::vector<std::variant<Value, Error>>& cells)
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        try {
            cells.emplace_back(readCell(m_statement, SQLUSMALLINT(i + 1), m_columns[i]));
        } catch (const Error& failure) {
            cells.emplace_back(failure);
        }
    }
}

} // namespace db
