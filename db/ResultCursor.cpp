#include "db/ResultCursor.h"

#include "db/CellReader.h"
#include "db/Diagnostics.h"

namespace db {

namespace {

Column describe(SQLHSTMT statement, SQLUSMALLINT number)
{
    Column column;
    std::vector<SQLWCHAR> name(256);
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT nullable = 0;
    for (;;) {
        check(SQLDescribeColW(statement, number, name.data(), SQLSMALLINT(name.size()), &nameLength,
                              &column.sqlType, &column.size, &column.decimalDigits, &nullable),
              SQL_HANDLE_STMT, statement);
        if (nameLength < SQLSMALLINT(name.size()))
            break;
        name.resize(size_t(nameLength) + 1);
    }
    column.name = fromOdbcText(name.data(), nameLength);
    return column;
}

} // namespace

ResultCursor::ResultCursor(SQLHSTMT statement) : m_statement(statement)
{
    try {
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(m_statement, &count), SQL_HANDLE_STMT, m_statement);
        for (SQLUSMALLINT number = 1; number <= count; ++number)
            m_columns.push_back(describe(m_statement, number));
        m_reader = std::make_unique<BatchReader>(m_statement, m_columns, ValueText());
        // The first row is read before the worker starts, so that a statement whose rows
        // cannot be read at all fails here.
        m_batch = std::make_unique<RowBatch>();
        m_reader->read(*m_batch, 1);
        if (m_batch->rows == 0 && m_batch->failure)
            std::rethrow_exception(m_batch->failure);
        m_atEnd = m_batch->rows == 0;
        if (!m_batch->last)
            m_readAhead = std::make_unique<ReadAhead>(*m_reader);
    } catch (...) {
        close();
        throw;
    }
}

ResultCursor::~ResultCursor()
{
    close();
}

const std::vector<Column>& ResultCursor::columns() const
{
    if (!isOpen())
        throw Error::objectClosed();
    return m_columns;
}

bool ResultCursor::atEnd() const
{
    if (!isOpen())
        throw Error::objectClosed();
    return m_atEnd;
}

// Where a column's cell of the current row is in the batch; a cell that could not be read
// throws its failure.
size_t ResultCursor::cellIndex(qint32 column) const
{
    if (atEnd())
        throw Error::noCurrentRow();
    if (column < 0 || size_t(column) >= m_columns.size())
        throw Error::itemNotFound();
    const size_t index = m_row * m_columns.size() + size_t(column);
    if (const Error* failure = std::get_if<Error>(&m_batch->cells[index]))
        throw *failure;
    return index;
}

const Value& ResultCursor::value(qint32 column) const
{
    return std::get<Value>(m_batch->cells[cellIndex(column)]);
}

QStringView ResultCursor::text(qint32 column) const
{
    const size_t index = cellIndex(column);
    const Value& value = std::get<Value>(m_batch->cells[index]);
    if (value.kind() == Value::Kind::Text)
        return value.toString();
    const size_t start = index == 0 ? 0 : m_batch->textEnds[index - 1];
    return QStringView(m_batch->text.data() + start, qsizetype(m_batch->textEnds[index] - start));
}

// A failure that ended the reading comes after the rows read before it, and ends the result.
void ResultCursor::moveNext()
{
    if (atEnd())
        throw Error::noCurrentRow();
    ++m_row;
    while (m_row >= m_batch->rows) {
        if (m_batch->failure) {
            m_atEnd = true;
            std::rethrow_exception(m_batch->failure);
        }
        if (m_batch->last) {
            m_atEnd = true;
            return;
        }
        try {
            m_batch = m_readAhead->next(std::move(m_batch), m_whileWaiting);
        } catch (...) {
            m_atEnd = true;
            throw;
        }
        m_row = 0;
    }
}

void ResultCursor::close()
{
    if (!isOpen())
        return;
    // The worker gives the statement back before it is freed.
    m_readAhead.reset();
    m_reader.reset();
    m_batch.reset();
    SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
    m_statement = SQL_NULL_HSTMT;
}

} // namespace db
