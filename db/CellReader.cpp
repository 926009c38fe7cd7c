#include "db/CellReader.h"

#include "db/Diagnostics.h"

#include <array>
#include <type_traits>
#include <vector>

namespace db {

namespace {

enum class Read { Value, Null };

// Reads a fixed-size C type; tells whether the cell was NULL.
template <typename T>
Read readFixed(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType, T& target)
{
    SQLLEN indicator = 0;
    check(SQLGetData(statement, number, cType, &target, sizeof(T), &indicator), SQL_HANDLE_STMT,
          statement);
    return indicator == SQL_NULL_DATA ? Read::Null : Read::Value;
}

// Reads a variable-length value in pieces until the driver has no more of it; the text
// variant drops each piece's terminator.
template <typename Unit>
Read readLong(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType, std::vector<Unit>& out)
{
    constexpr SQLLEN terminator = std::is_same_v<Unit, SQLWCHAR> ? 1 : 0;
    std::array<Unit, 8192> piece;
    out.clear();
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN result =
            SQLGetData(statement, number, cType, piece.data(), sizeof(piece), &indicator);
        if (result == SQL_NO_DATA)
            return Read::Value;
        check(result, SQL_HANDLE_STMT, statement);
        if (indicator == SQL_NULL_DATA)
            return Read::Null;
        const SQLLEN capacity = SQLLEN(piece.size()) - terminator;
        const SQLLEN units =
            (indicator == SQL_NO_TOTAL || indicator / SQLLEN(sizeof(Unit)) > capacity)
                ? capacity
                : indicator / SQLLEN(sizeof(Unit));
        out.insert(out.end(), piece.begin(), piece.begin() + units);
        if (result == SQL_SUCCESS)
            return Read::Value;
    }
}

Value readText(SQLHSTMT statement, SQLUSMALLINT number)
{
    std::vector<SQLWCHAR> units;
    if (readLong(statement, number, SQL_C_WCHAR, units) == Read::Null)
        return {};
    return Value::text(fromOdbcText(units.data(), qsizetype(units.size())));
}

Value readDecimal(SQLHSTMT statement, SQLUSMALLINT number)
{
    Value text = readText(statement, number);
    return text.isNull() ? text : Value::decimal(text.toString());
}

Value readBinary(SQLHSTMT statement, SQLUSMALLINT number)
{
    std::vector<char> bytes;
    if (readLong(statement, number, SQL_C_BINARY, bytes) == Read::Null)
        return {};
    return Value::binary(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

Value readCell(SQLHSTMT statement, SQLUSMALLINT number, const Column& column)
{
    switch (column.sqlType) {
    case SQL_BIT: {
        unsigned char bit = 0;
        return readFixed(statement, number, SQL_C_BIT, bit) == Read::Null ? Value()
                                                                          : Value::boolean(bit);
    }
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: {
        SQLBIGINT integer = 0;
        return readFixed(statement, number, SQL_C_SBIGINT, integer) == Read::Null
                   ? Value()
                   : Value::integer(integer);
    }
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return readDecimal(statement, number);
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        double floating = 0;
        return readFixed(statement, number, SQL_C_DOUBLE, floating) == Read::Null
                   ? Value()
                   : Value::floating(floating);
    }
    case SQL_TYPE_DATE: {
        SQL_DATE_STRUCT date{};
        if (readFixed(statement, number, SQL_C_TYPE_DATE, date) == Read::Null)
            return {};
        return Value::date(QDate(date.year, date.month, date.day));
    }
    case SQL_TYPE_TIME: {
        SQL_TIME_STRUCT time{};
        if (readFixed(statement, number, SQL_C_TYPE_TIME, time) == Read::Null)
            return {};
        return Value::time(QTime(time.hour, time.minute, time.second));
    }
    case SQL_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT stamp{};
        if (readFixed(statement, number, SQL_C_TYPE_TIMESTAMP, stamp) == Read::Null)
            return {};
        return Value::timestamp({QDate(stamp.year, stamp.month, stamp.day),
                                 QTime(stamp.hour, stamp.minute, stamp.second), stamp.fraction});
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return readBinary(statement, number);
    case SQL_GUID: {
        SQLGUID guid{};
        if (readFixed(statement, number, SQL_C_GUID, guid) == Read::Null)
            return {};
        return Value::guid(QUuid(guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                                 guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                                 guid.Data4[6], guid.Data4[7]));
    }
    default:
        // Text is the one form every driver gives of any type without losing anything: SQL
        // Server's time(7), datetimeoffset and sql_variant come this way.
        return readText(statement, number);
    }
}

} // namespace db
