#pragma once

#include <QString>

namespace db {
class Connection;
}

// The table a benchmark reads: rows of an integer, a short text, a timestamp, a numeric(12,2)
// and an integer that is NULL in every tenth row.
namespace BenchTable {

// Makes the table anew with the given number of rows and returns the statement that reads it.
QString create(db::Connection& connection, qint64 rows);
// The same in T-SQL, for the TDS server; its timestamp column is a datetime.
QString createOverTds(db::Connection& connection, qint64 rows);

} // namespace BenchTable
