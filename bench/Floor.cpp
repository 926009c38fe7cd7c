/*
 * Measures the time from login to disconnect for a query fetched in blocks straight through ODBC.
 * fetch() opens its own connection, has bind() attach a buffer to each result column, and then
 * fetches blocks until the data ends. Unless the cells are to stay untouched, each one is turned
 * into text and the text dropped, so that the conversion counts towards the time.
 */
#include "Floor.h"

#include "ReadingThread.h"
#include "db/CellReader.h"
#include "db/Diagnostics.h"
#include "db/Environment.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTime>
#include <iterator>
#include <vector>

namespace {

// The rows one SQLFetch() may fill. The statement's array size and the buffers of every column
// must both use it, or the driver would write past their ends.
constexpr SQLULEN arrayRows = 1024;

// One bound column: integers and timestamps in their own C types, everything else as text.
struct BoundColumn {
    SQLSMALLINT cType = SQL_C_WCHAR;
    // Bytes for one cell, terminator included for text; the cell of a row starts at row * width.
    SQLLEN width = 0;
    std::vector<char> data;
    std::vector<SQLLEN> indicators = std::vector<SQLLEN>(arrayRows);

    QString text(SQLULEN row) const
    {
        // The indicator comes first: for NULL it holds a marker instead of a length, and the
        // cell's bytes mean nothing.
        if (indicators[row] == SQL_NULL_DATA)
            return {};
        const char* cell = data.data() + row * width;
        switch (cType) {
        case SQL_C_SBIGINT:
            return QString::number(*reinterpret_cast<const SQLBIGINT*>(cell));
        case SQL_C_TYPE_TIMESTAMP: {
            const auto& stamp = *reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(cell);
            return QDate(stamp.year, stamp.month, stamp.day).toString(Qt::ISODate) + u' ' +
                   QTime(stamp.hour, stamp.minute, stamp.second).toString(Qt::ISODate);
        }
        // With 2-byte characters and a width of 56, an indicator of 80 is cut to 54 bytes, which
        // is 27 characters without the terminator.
        default: {
            // A text cut short to its buffer keeps what fitted.
            const SQLLEN bytes = qMin(indicators[row], width - SQLLEN(sizeof(SQLWCHAR)));
            return db::fromOdbcText(reinterpret_cast<const SQLWCHAR*>(cell),
                                    bytes / qsizetype(sizeof(SQLWCHAR)));
        }
        }
    }
};

BoundColumn bind(SQLHSTMT statement, SQLUSMALLINT number, FloorCells cells)
{
    SQLWCHAR name[128];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    db::check(SQLDescribeColW(statement, number, name, SQLSMALLINT(std::size(name)), &nameLength,
                              &type, &size, &digits, &nullable),
              SQL_HANDLE_STMT, statement);
    BoundColumn column;
    if (cells == FloorCells::Untouched) {
        const db::CellBinding binding = db::cellBinding({{}, type, size, digits});
        // Without a bound buffer there is nothing to compare, so the run ends here.
        if (binding.width == 0)
            qFatal("Column %d would be read with SQLGetData", int(number));
        column.cType = binding.cType;
        column.width = binding.width;
    }
    // Kinds matter for Typed alone; the other two modes go to the default branch, where Untouched
    // keeps the binding chosen above.
    switch (cells == FloorCells::Typed ? type : SQL_UNKNOWN_TYPE) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    // All three integer types are fetched as 64-bit values, so text() needs a single integer case.
    case SQL_BIGINT:
        column.cType = SQL_C_SBIGINT;
        column.width = sizeof(SQLBIGINT);
        break;
    case SQL_TYPE_TIMESTAMP:
        column.cType = SQL_C_TYPE_TIMESTAMP;
        column.width = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
    // A varchar(20) gets 20 + 8 = 28 characters, or 56 bytes at 2 bytes each.
    default:
        if (cells == FloorCells::Untouched)
            break;
        // Room for a sign, a decimal point, a leading zero and the terminator; a timestamp's
        // text is a few characters longer than its size says.
        column.width = SQLLEN(size + 8) * SQLLEN(sizeof(SQLWCHAR));
    }
    // The driver keeps the addresses of both vectors, so neither may be resized or copied from
    // here on. Returning the column and storing it in the list moves the vectors, which leaves
    // their memory where it is.
    column.data.resize(size_t(column.width) * arrayRows);
    db::check(SQLBindCol(statement, number, column.cType, column.data.data(), column.width,
                         column.indicators.data()),
              SQL_HANDLE_STMT, statement);
    return column;
}

FloorFigures fetch(const QString& connectionString, const QString& statement, FloorCells cells)
{
    QElapsedTimer clock;
    clock.start();
    const SQLHENV environment = db::odbcEnvironment();
    SQLHDBC connection = SQL_NULL_HDBC;
    db::check(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection), SQL_HANDLE_ENV,
              environment);
    db::check(SQLDriverConnectW(connection, nullptr,
                                const_cast<SQLWCHAR*>(db::odbcText(connectionString)), SQL_NTS,
                                nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, connection);
    SQLHSTMT handle = SQL_NULL_HSTMT;
    db::check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle), SQL_HANDLE_DBC, connection);
    SQLULEN fetched = 0;
    // The attribute takes the number itself in the pointer argument, not the address of one.
    db::check(
        SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(arrayRows), 0),
        SQL_HANDLE_STMT, handle);
    // The driver sets this after each fetch. A result of 2,500 rows gives 1,024, 1,024 and 452,
    // and the fetch after that reports SQL_NO_DATA.
    db::check(SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_HANDLE_STMT,
              handle);
    db::check(SQLExecDirectW(handle, const_cast<SQLWCHAR*>(db::odbcText(statement)), SQL_NTS),
              SQL_HANDLE_STMT, handle);

    SQLSMALLINT count = 0;
    db::check(SQLNumResultCols(handle, &count), SQL_HANDLE_STMT, handle);
    std::vector<BoundColumn> columns;
    // ODBC counts result columns from 1.
    for (SQLUSMALLINT number = 1; number <= count; ++number)
        columns.push_back(bind(handle, number, cells));

    FloorFigures figures;
    for (;;) {
        const SQLRETURN result = SQLFetch(handle);
        if (result == SQL_NO_DATA)
            break;
        db::check(result, SQL_HANDLE_STMT, handle);
        if (cells != FloorCells::Untouched)
            for (SQLULEN row = 0; row < fetched; ++row)
                for (const BoundColumn& column : columns)
                    column.text(row);
        figures.rows += qint64(fetched);
    }
    // ODBC wants this order: the statement goes first, then the connection is closed, and only
    // then may its handle be freed.
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
    SQLDisconnect(connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    figures.nanoseconds = clock.nsecsElapsed();
    return figures;
}

} // namespace

FloorFigures fetchFloor(const QString& connectionString, const QString& statement, FloorCells cells)
{
    FloorFigures figures;
    // The figures are filled in by reference, so this relies on onReadingThread() returning only
    // after the work is done.
    onReadingThread([&] { figures = fetch(connectionString, statement, cells); });
    return figures;
}
