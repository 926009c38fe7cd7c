#include "BenchTable.h"

#include "db/Connection.h"

namespace {

// Each statement must end within the connection's query timeout, so large tables are filled
// and vacuumed a million rows at a time.
constexpr qint64 rowsPerStatement = 1'000'000;

} // namespace

namespace BenchTable {

QString create(db::Connection& connection, qint64 rows)
{
    const QString table = QStringLiteral("bench_rows_%1").arg(rows);
    connection.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    connection.Execute(QStringLiteral("CREATE TABLE %1 (id integer, label varchar(20), "
                                      "stamp timestamp, amount numeric(12,2), maybe integer)")
                           .arg(table));
    for (qint64 first = 1; first <= rows; first += rowsPerStatement) {
        connection.Execute(
            QStringLiteral("INSERT INTO %1 SELECT n, 'row ' || n, "
                           "TIMESTAMP '2024-01-01' + n * INTERVAL '1 minute', "
                           "(n % 100000) * 1.25, CASE WHEN n % 10 = 0 THEN NULL ELSE n % 1000 END "
                           "FROM generate_series(%2, %3) AS n")
                .arg(table)
                .arg(first)
                .arg(qMin(rows, first + rowsPerStatement - 1)));
        // Sets the hint bits now, so that the first timed read does not pay for them; each
        // vacuum visits only the pages the insert before it wrote.
        connection.Execute(QStringLiteral("VACUUM %1").arg(table));
    }
    connection.Execute(QStringLiteral("ANALYZE %1").arg(table));
    return QStringLiteral("SELECT id, label, stamp, amount, maybe FROM %1").arg(table);
}

QString createOverTds(db::Connection& connection, qint64 rows)
{
    const QString table = QStringLiteral("bench_rows_%1").arg(rows);
    connection.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    connection.Execute(QStringLiteral("CREATE TABLE %1 (id int, label varchar(20), "
                                      "stamp datetime, amount numeric(12,2), maybe int)")
                           .arg(table));
    connection.Execute(QStringLiteral("INSERT INTO %1 SELECT n, 'row ' + CAST(n AS varchar(12)), "
                                      "DATEADD(minute, n, CAST('2024-01-01' AS datetime)), "
                                      "(n % 100000) * 1.25, "
                                      "CASE WHEN n % 10 = 0 THEN NULL ELSE n % 1000 END "
                                      "FROM generate_series(1, %2) AS s(n)")
                           .arg(table)
                           .arg(rows));
    return QStringLiteral("SELECT id, label, stamp, amount, maybe FROM %1").arg(table);
}

} // namespace BenchTable
