#include "db/Connection.h"

#include "db/ConnectionStringAttributes.h"
#include "db/Diagnostics.h"
#include "db/DriverList.h"
#include "db/Environment.h"
#include "db/FreeTdsConnectionString.h"
#include "db/ResultCursor.h"

#include <utility>

namespace db {

namespace {

// Frees the statement if anything after its allocation fails.
struct StatementGuard {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    ~StatementGuard()
    {
        if (statement != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    SQLHSTMT release() { return std::exchange(statement, SQLHSTMT(SQL_NULL_HSTMT)); }
};

// A result without columns that only carries messages: a warning instead of a row count.
bool isMessagesOnly(SQLHSTMT statement, SQLRETURN result)
{
    SQLLEN rows = 0;
    return result == SQL_SUCCESS_WITH_INFO && SQL_SUCCEEDED(SQLRowCount(statement, &rows)) &&
           rows == -1;
}

// The connection string as the driver registered under its DRIVER name takes it: FreeTDS gets
// it in its own terms, any other driver as it is.
QString driverConnectionString(SQLHENV environment, const QString& connectionString)
{
    for (const ConnectionStringAttribute& attribute :
         connectionStringAttributes(connectionString)) {
        if (attribute.key.compare(u"DRIVER", Qt::CaseInsensitive) != 0)
            continue;
        const QStringList entry = driverAttributes(environment, attribute.value);
        return namesFreeTds(entry) ? freeTdsConnectionString(connectionString, entry)
                                   : connectionString;
    }
    return connectionString;
}

} // namespace

Connection::~Connection()
{
    try {
        if (isOpen())
            Close();
    } catch (const Error&) {
        // The process is ending with the connection; the server drops it on its own.
    }
}

void Connection::setConnectionString(const QString& connectionString)
{
    if (isOpen())
        throw Error::objectOpen();
    m_connectionString = connectionString;
}

void Connection::Open()
{
    if (isOpen())
        throw Error::objectOpen();
    // The driver takes the string up to its first NUL: a field holding one would drop every
    // attribute after it.
    if (m_connectionString.contains(QChar(0)))
        throw Error::nulInConnectionString();
    const SQLHENV environment = odbcEnvironment();
    check(SQLAllocHandle(SQL_HANDLE_DBC, environment, &m_connection), SQL_HANDLE_ENV, environment);
    try {
        check(SQLSetConnectAttr(m_connection, SQL_ATTR_LOGIN_TIMEOUT,
                                reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeout.count())), 0),
              SQL_HANDLE_DBC, m_connection);
        // No completed-string buffer: the driver would copy the password into it.
        check(SQLDriverConnectW(m_connection, nullptr,
                                const_cast<SQLWCHAR*>(odbcText(
                                    driverConnectionString(environment, m_connectionString))),
                                SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, m_connection);
    } catch (...) {
        freeConnectionHandle();
        throw;
    }
}

std::unique_ptr<Recordset> Connection::Execute(const QString& statement)
{
    if (!isOpen())
        throw Error::connectionClosed();
    StatementGuard guard;
    check(SQLAllocHandle(SQL_HANDLE_STMT, m_connection, &guard.statement), SQL_HANDLE_DBC,
          m_connection);
    check(SQLSetStmtAttr(guard.statement, SQL_ATTR_QUERY_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(SQLULEN(queryTimeout.count())), 0),
          SQL_HANDLE_STMT, guard.statement);
    SQLRETURN result = SQLExecDirectW(guard.statement, const_cast<SQLWCHAR*>(odbcText(statement)),
                                      SQLINTEGER(statement.size()));
    SQLSMALLINT columns = 0;
    for (;;) {
        // A searched UPDATE or DELETE that touches no row answers SQL_NO_DATA.
        if (result == SQL_NO_DATA)
            return std::make_unique<Recordset>();
        check(result, SQL_HANDLE_STMT, guard.statement);
        check(SQLNumResultCols(guard.statement, &columns), SQL_HANDLE_STMT, guard.statement);
        if (columns > 0 || !isMessagesOnly(guard.statement, result))
            break;
        // SQL Server's PRINT and low-severity RAISERROR are messages, not results: the rows
        // after them are the statement's first result.
        result = SQLMoreResults(guard.statement);
    }
    if (columns == 0)
        return std::make_unique<Recordset>();

    auto cursor = std::make_shared<ResultCursor>(guard.release());
    std::erase_if(m_cursors, [](const auto& cursor) { return cursor.expired(); });
    m_cursors.push_back(cursor);
    return std::make_unique<Recordset>(std::move(cursor));
}

qint32 Connection::State() const
{
    return isOpen() ? 1 : 0;
}

void Connection::Close()
{
    if (!isOpen())
        throw Error::objectClosed();
    for (const auto& weak : m_cursors)
        if (const auto cursor = weak.lock())
            cursor->close();
    m_cursors.clear();
    check(SQLDisconnect(m_connection), SQL_HANDLE_DBC, m_connection);
    freeConnectionHandle();
}

void Connection::freeConnectionHandle()
{
    SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
    m_connection = SQL_NULL_HDBC;
}

} // namespace db
