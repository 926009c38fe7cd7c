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
        m_block = RowBlock::bind(m_statement, m_columns);
        fetch();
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

const Value& ResultCursor::value(qint32 column) const
{
    if (atEnd())
        throw Error::noCurrentRow();
    if (column < 0 || size_t(column) >= m_row.size())
        throw Error::itemNotFound();
    if (const Error* failure = std::get_if<Error>(&m_row[size_t(column)]))
        throw *failure;
    return std::get<Value>(m_row[size_t(column)]);
}

void ResultCursor::moveNext()
{
    if (atEnd())
        throw Error::noCurrentRow();
    fetch();
}

void ResultCursor::close()
{
    if (!isOpen())
        return;
    SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
    m_statement = SQL_NULL_HSTMT;
}

void ResultCursor::fetch()
{
    m_row.clear();
    if (m_block) {
        m_atEnd = !m_block->next();
        if (!m_atEnd)
            m_block->read(m_row);
        return;
    }
    const SQLRETURN result = SQLFetch(m_statement);
    if (result == SQL_NO_DATA) {
        m_atEnd = true;
        return;
    }
    check(result, SQL_HANDLE_STMT, m_statement);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        try {
            m_row.emplace_back(readCell(m_statement, SQLUSMALLINT(i + 1), m_columns[i]));
        } catch (const Error& failure) {
            m_row.emplace_back(failure);
        }
    }
}

} // namespace db
