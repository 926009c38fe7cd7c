#pragma once

#include "db/Error.h"
#include "db/Odbc.h"
#include "db/Recordset.h"

#include <QString>
#include <chrono>
#include <memory>
#include <vector>

namespace db {

// A connection to the server named by an ODBC connection string. The string holds the
// password, so it is kept in memory only and never appears in a failure's text.
class Connection {
public:
    static constexpr std::chrono::seconds loginTimeout{15};
    static constexpr std::chrono::seconds queryTimeout{30};

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Kept for later opens; refused while the connection is open.
    void setConnectionString(const QString& connectionString);

    void Open();
    // The statement's first result, standing on its first row.
    std::unique_ptr<Recordset> Execute(const QString& statement);
    // 1 while open, 0 while closed.
    qint32 State() const;
    void Close();

private:
    bool isOpen() const { return m_connection != SQL_NULL_HDBC; }
    void freeConnectionHandle();

    QString m_connectionString;
    SQLHDBC m_connection = SQL_NULL_HDBC;
    // The open results, which must go before the connection does.
    std::vector<std::weak_ptr<ResultCursor>> m_cursors;
};

} // namespace db
