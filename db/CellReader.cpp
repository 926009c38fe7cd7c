#include "db/CellReader.h"

#include "db/Diagnostics.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

namespace db {

namespace {

// Wider text columns are long ones, as nvarchar(max) is beside nvarchar(4000).
constexpr SQLULEN widestBoundCharacters = 4000;

// The kind a column's values keep. Text is the one form every driver gives of any type without
// losing anything: SQL Server's time(7), datetimeoffset and sql_variant come this way.
Value::Kind kindOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIT:
        return Value::Kind::Boolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return Value::Kind::Integer;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return Value::Kind::Decimal;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return Value::Kind::Floating;
    case SQL_TYPE_DATE:
        return Value::Kind::Date;
    case SQL_TYPE_TIME:
        return Value::Kind::Time;
    case SQL_TYPE_TIMESTAMP:
        return Value::Kind::Timestamp;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return Value::Kind::Binary;
    case SQL_GUID:
        return Value::Kind::Guid;
    default:
        return Value::Kind::Text;
    }
}

SQLSMALLINT cTypeOf(Value::Kind kind)
{
    switch (kind) {
    case Value::Kind::Boolean:
        return SQL_C_BIT;
    case Value::Kind::Integer:
        return SQL_C_SBIGINT;
    case Value::Kind::Floating:
        return SQL_C_DOUBLE;
    case Value::Kind::Date:
        return SQL_C_TYPE_DATE;
    case Value::Kind::Time:
        return SQL_C_TYPE_TIME;
    case Value::Kind::Timestamp:
        return SQL_C_TYPE_TIMESTAMP;
    case Value::Kind::Binary:
        return SQL_C_BINARY;
    case Value::Kind::Guid:
        return SQL_C_GUID;
    default:
        return SQL_C_WCHAR;
    }
}

// Room for any fixed-size C type.
union FixedCell {
    unsigned char bit;
    SQLBIGINT integer;
    double floating;
    SQL_DATE_STRUCT date;
    SQL_TIME_STRUCT time;
    SQL_TIMESTAMP_STRUCT stamp;
    SQLGUID guid;
};

SQLLEN fixedWidth(Value::Kind kind)
{
    switch (kind) {
    case Value::Kind::Boolean:
        return sizeof(FixedCell::bit);
    case Value::Kind::Integer:
        return sizeof(FixedCell::integer);
    case Value::Kind::Floating:
        return sizeof(FixedCell::floating);
    case Value::Kind::Date:
        return sizeof(FixedCell::date);
    case Value::Kind::Time:
        return sizeof(FixedCell::time);
    case Value::Kind::Timestamp:
        return sizeof(FixedCell::stamp);
    case Value::Kind::Guid:
        return sizeof(FixedCell::guid);
    default:
        return 0;
    }
}

bool isFixed(Value::Kind kind)
{
    return fixedWidth(kind) > 0;
}

// A driver may hand over a date or time that does not exist, such as PostgreSQL's 24:00:00;
// that cell cannot be shown, and only that cell.
template <typename T> T existing(T moment)
{
    if (!moment.isValid())
        throw Error(NoDiagnostics, QStringLiteral("The driver gave a date or time that does not "
                                                  "exist."));
    return moment;
}

// The value of a fixed-size cell; the data need not be aligned.
Value fixedValue(Value::Kind kind, const char* data)
{
    FixedCell cell;
    std::memcpy(&cell, data, size_t(fixedWidth(kind)));
    switch (kind) {
    case Value::Kind::Boolean:
        return Value::boolean(cell.bit);
    case Value::Kind::Integer:
        return Value::integer(cell.integer);
    case Value::Kind::Floating:
        return Value::floating(cell.floating);
    case Value::Kind::Date:
        return Value::date(existing(QDate(cell.date.year, cell.date.month, cell.date.day)));
    case Value::Kind::Time:
        return Value::time(existing(QTime(cell.time.hour, cell.time.minute, cell.time.second)));
    case Value::Kind::Timestamp:
        return Value::timestamp(
            {existing(QDate(cell.stamp.year, cell.stamp.month, cell.stamp.day)),
             existing(QTime(cell.stamp.hour, cell.stamp.minute, cell.stamp.second)),
             cell.stamp.fraction});
    case Value::Kind::Guid: {
        const SQLGUID& guid = cell.guid;
        return Value::guid(QUuid(guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                                 guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                                 guid.Data4[6], guid.Data4[7]));
    }
    default:
        return {};
    }
}

Value textValue(Value::Kind kind, const SQLWCHAR* units, qsizetype length)
{
    QString text = fromOdbcText(units, length);
    return kind == Value::Kind::Decimal ? Value::decimal(std::move(text))
                                        : Value::text(std::move(text));
}

enum class Read { Value, Null };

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

Value readText(SQLHSTMT statement, SQLUSMALLINT number, Value::Kind kind)
{
    std::vector<SQLWCHAR> units;
    if (readLong(statement, number, SQL_C_WCHAR, units) == Read::Null)
        return {};
    return textValue(kind, units.data(), qsizetype(units.size()));
}

Value readBinary(SQLHSTMT statement, SQLUSMALLINT number)
{
    std::vector<char> bytes;
    if (readLong(statement, number, SQL_C_BINARY, bytes) == Read::Null)
        return {};
    return Value::binary(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

Value readFixed(SQLHSTMT statement, SQLUSMALLINT number, Value::Kind kind)
{
    FixedCell cell;
    std::memset(&cell, 0, sizeof(cell));
    SQLLEN indicator = 0;
    check(SQLGetData(statement, number, cTypeOf(kind), &cell, sizeof(cell), &indicator),
          SQL_HANDLE_STMT, statement);
    return indicator == SQL_NULL_DATA ? Value() : fixedValue(kind, reinterpret_cast<char*>(&cell));
}

bool isLong(SQLSMALLINT sqlType)
{
    return sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR ||
           sqlType == SQL_LONGVARBINARY;
}

} // namespace

Value readCell(SQLHSTMT statement, SQLUSMALLINT number, const Column& column)
{
    const Value::Kind kind = kindOf(column.sqlType);
    if (isFixed(kind))
        return readFixed(statement, number, kind);
    if (kind == Value::Kind::Binary)
        return readBinary(statement, number);
    return readText(statement, number, kind);
}

CellBinding cellBinding(const Column& column)
{
    CellBinding binding;
    binding.kind = kindOf(column.sqlType);
    binding.cType = cTypeOf(binding.kind);
    if (isFixed(binding.kind)) {
        binding.width = fixedWidth(binding.kind);
        return binding;
    }
    if (isLong(column.sqlType) || column.size == 0 || column.size > widestBoundCharacters)
        return binding;
    switch (binding.kind) {
    case Value::Kind::Binary:
        binding.width = SQLLEN(column.size);
        break;
    case Value::Kind::Decimal:
        // The digits, a sign, a decimal point, a leading zero and the terminator.
        binding.width = SQLLEN(column.size + 4) * SQLLEN(sizeof(SQLWCHAR));
        break;
    default:
        binding.width = SQLLEN(column.size + 1) * SQLLEN(sizeof(SQLWCHAR));
    }
    return binding;
}

std::optional<Value> boundCell(const CellBinding& binding, const char* data, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA)
        return Value();
    if (isFixed(binding.kind))
        return fixedValue(binding.kind, data);
    if (binding.kind == Value::Kind::Binary) {
        if (indicator == SQL_NO_TOTAL || indicator > binding.width)
            return std::nullopt;
        return Value::binary(QByteArray(data, qsizetype(indicator)));
    }
    // A text that filled its buffer lost its end to the terminator.
    if (indicator == SQL_NO_TOTAL || indicator > binding.width - SQLLEN(sizeof(SQLWCHAR)))
        return std::nullopt;
    return textValue(binding.kind, reinterpret_cast<const SQLWCHAR*>(data),
                     qsizetype(indicator) / qsizetype(sizeof(SQLWCHAR)));
}

} // namespace db
