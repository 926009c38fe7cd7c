/*
 * Fetches a statement's rows in blocks through buffers that the driver fills, and fits the block
 * size to how fast they come. Binding works out the cell widths and registers the buffers once.
 * Each fetch then lets the driver overwrite them and copies the rows out before the next one does
 * so again. The status array and the fetched count are written by the driver and tell the later
 * steps which rows arrived. A failure while fetching travels in the block, after the rows before
 * it.
 */
#include "db/RowBlock.h"

#include "db/Diagnostics.h"

#include <algorithm>
#include <chrono>

namespace db {

namespace {

constexpr SQLULEN mostRows = 1024;
// Wide rows get fewer per block, so that a block's buffers stay within this.
constexpr SQLLEN mostBytes = 4 << 20;
// A block fetched this fast is followed by one twice its size; one this slow by one half of it.
constexpr std::chrono::milliseconds quickFetch{20};
constexpr std::chrono::milliseconds slowFetch{200};

void setPointer(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value)
{
    check(SQLSetStmtAttr(statement, attribute, value, 0), SQL_HANDLE_STMT, statement);
}

} // namespace

std::unique_ptr<RowBlock> RowBlock::bind(SQLHSTMT statement, const std::vector<Column>& columns)
{
    // All widths are worked out before the statement is touched, so giving nothing leaves it
    // without bound columns.
    std::vector<CellBinding> bindings;
    SQLLEN rowBytes = 0;
    for (const Column& column : columns) {
        bindings.push_back(cellBinding(column));
        if (bindings.back().width == 0)
            return nullptr;
        rowBytes += bindings.back().width + SQLLEN(sizeof(SQLLEN));
    }
    if (rowBytes == 0)
        return nullptr;
    // Rows of 10000 bytes give 4194304 / 10000 = 419 per block; rows under 4 KB stop at 1024, and
    // one wider than the whole limit still gets a block of one.
    const SQLULEN rows = std::clamp<SQLULEN>(SQLULEN(mostBytes / rowBytes), 1, mostRows);

    std::unique_ptr<RowBlock> block(new RowBlock(statement, rows));
    for (size_t i = 0; i < columns.size(); ++i) {
        BoundColumn& bound = block->m_columns.emplace_back();
        bound.column = columns[i];
        bound.data.resize(size_t(bindings[i].width) * rows);
        bound.indicators.resize(rows);
        // The driver writes to these addresses at every later fetch, so the two arrays must keep
        // their size from here on.
        check(SQLBindCol(statement, SQLUSMALLINT(i + 1), bindings[i].cType, bound.data.data(),
                         bindings[i].width, bound.indicators.data()),
              SQL_HANDLE_STMT, statement);
    }
    block->m_bindings = std::move(bindings);
    return block;
}

RowBlock::RowBlock(SQLHSTMT statement, SQLULEN rows) : m_statement(statement), m_status(rows)
{
    // The statement keeps both addresses, so this object must outlive its last fetch and m_status
    // must not be resized.
    setPointer(m_statement, SQL_ATTR_ROW_STATUS_PTR, m_status.data());
    setPointer(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched);
}

void RowBlock::fetch(FetchedBlock& block)
{
    block.clear();
    try {
        block.last = !fetchNext();
        copyOut(block);
        if (m_failure) {
            block.last = true;
            block.failure = std::make_exception_ptr(*m_failure);
            m_failure.reset();
        }
    } catch (...) {
        // Rows copied only in part are dropped, so the taker sees the failure alone.
        block.rows = 0;
        block.readApart.clear();
        block.last = true;
        block.failure = std::current_exception();
    }
}

bool RowBlock::fetchNext()
{
    m_fetched = 0;
    // Statuses left from the block before would otherwise count as delivered rows when this fetch
    // fails.
    std::fill(m_status.begin(), m_status.end(), SQLUSMALLINT(SQL_ROW_NOROW));
    if (m_askedRows != m_blockRows) {
        setPointer(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(m_blockRows));
        m_askedRows = m_blockRows;
    }
    const auto start = std::chrono::steady_clock::now();
    const SQLRETURN result = SQLFetch(m_statement);
    const auto took = std::chrono::steady_clock::now() - start;
    if (result == SQL_NO_DATA) {
        m_fetched = 0;
        return false;
    }
    if (result == SQL_ERROR) {
        // A block that fails part-way keeps the rows the driver delivered before the failure;
        // the failure ends the result once they have been read.
        m_fetched = deliveredRows();
        if (m_fetched == 0)
            throw diagnosticsError(SQL_HANDLE_STMT, m_statement);
        // Taken now, since positioning on rows in copyOut would replace the statement's
        // diagnostics.
        m_failure = diagnosticsError(SQL_HANDLE_STMT, m_statement);
        return true;
    }
    check(result, SQL_HANDLE_STMT, m_statement);
    // No driver may deliver more rows than it was asked for; any more are not there.
    m_fetched = std::min(m_fetched, m_askedRows);
    // Only a full block grows: 1, 2, 4 and so on, cut to the size of m_status. Between the two
    // times the size stays.
    if (took < quickFetch && m_fetched == m_askedRows)
        m_blockRows = std::min<SQLULEN>(m_blockRows * 2, m_status.size());
    else if (took > slowFetch)
        m_blockRows = std::max<SQLULEN>(m_blockRows / 2, 1);
    return m_fetched > 0;
}

SQLULEN RowBlock::deliveredRows() const
{
    // With 8 rows reported and the fourth marked as an error, 3 are kept, whatever follows it.
    const SQLULEN reported = std::min(m_fetched, m_askedRows);
    SQLULEN rows = 0;
    while (rows < reported &&
           (m_status[rows] == SQL_ROW_SUCCESS || m_status[rows] == SQL_ROW_SUCCESS_WITH_INFO))
        ++rows;
    return rows;
}

// Copies the block's rows out of the bound arrays, and reads what they could not hold while
// the statement still stands on the block.
void RowBlock::copyOut(FetchedBlock& block) const
{
    const SQLULEN rows = m_fetched;
    block.rows = size_t(rows);
    block.data.resize(m_columns.size());
    block.indicators.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const BoundColumn& bound = m_columns[i];
        block.data[i].assign(bound.data.begin(),
                             bound.data.begin() + qsizetype(rows) * m_bindings[i].width);
        block.indicators[i].assign(bound.indicators.begin(),
                                   bound.indicators.begin() + qsizetype(rows));
    }
    block.rowFailed.assign(rows, false);
    for (SQLULEN row = 0; row < rows; ++row) {
        block.rowFailed[row] = m_status[row] == SQL_ROW_ERROR;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            // One bad cell can fail its whole row, so each cell of such a row is read on its own
            // and only the bad ones keep an error.
            if (!block.rowFailed[row] && boundCellFits(m_bindings[i], m_columns[i].indicators[row]))
                continue;
            block.readApart.emplace_back(size_t(row) * m_columns.size() + i,
                                         readPositioned(row, i));
        }
    }
}

FetchedBlock::Cell RowBlock::readPositioned(SQLULEN row, size_t column) const
{
    try {
        // ODBC counts rows and columns from 1.
        check(SQLSetPos(m_statement, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE),
              SQL_HANDLE_STMT, m_statement);
        return readCell(m_statement, SQLUSMALLINT(column + 1), m_columns[column].column);
    } catch (const Error& failure) {
        return failure;
    }
}

} // namespace db
