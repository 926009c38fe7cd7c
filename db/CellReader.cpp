#include "db/CellReader.h"

#include "db/Diagnostics.h"

#include <array>
#include <charconv>
#include <cmath>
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

// A single-precision column is read as one: widened to a double on the driver's side, 3.14
// would show as 3.140000104904175.
bool isSingle(const Column& column)
{
    return column.sqlType == SQL_REAL ||
           (column.sqlType == SQL_FLOAT && column.size > 0 && column.size <= 24);
}

SQLSMALLINT cTypeOf(const Column& column, Value::Kind kind)
{
    if (isSingle(column))
        return SQL_C_FLOAT;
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
    float single;
    double floating;
    SQL_DATE_STRUCT date;
    SQL_TIME_STRUCT time;
    SQL_TIMESTAMP_STRUCT stamp;
    SQLGUID guid;
};

SQLLEN fixedWidth(SQLSMALLINT cType)
{
    switch (cType) {
    case SQL_C_BIT:
        return sizeof(FixedCell::bit);
    case SQL_C_SBIGINT:
        return sizeof(FixedCell::integer);
    case SQL_C_FLOAT:
        return sizeof(FixedCell::single);
    case SQL_C_DOUBLE:
        return sizeof(FixedCell::floating);
    case SQL_C_TYPE_DATE:
        return sizeof(FixedCell::date);
    case SQL_C_TYPE_TIME:
        return sizeof(FixedCell::time);
    case SQL_C_TYPE_TIMESTAMP:
        return sizeof(FixedCell::stamp);
    case SQL_C_GUID:
        return sizeof(FixedCell::guid);
    default:
        return 0;
    }
}

// The double whose shortest text is the float's shortest text, so that a real reads as the
// digits that were stored in it.
double widened(float single)
{
    if (!std::isfinite(single))
        return double(single);
    std::array<char, 32> digits;
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), single).ptr;
    double wide = single;
    std::from_chars(digits.data(), end, wide);
    return wide;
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
Value fixedValue(SQLSMALLINT cType, const char* data)
{
    FixedCell cell;
    std::memcpy(&cell, data, size_t(fixedWidth(cType)));
    switch (cType) {
    case SQL_C_BIT:
        return Value::boolean(cell.bit);
    case SQL_C_SBIGINT:
        return Value::integer(cell.integer);
    case SQL_C_FLOAT:
        return Value::floating(widened(cell.single));
    case SQL_C_DOUBLE:
        return Value::floating(cell.floating);
    case SQL_C_TYPE_DATE:
        return Value::date(existing(QDate(cell.date.year, cell.date.month, cell.date.day)));
    case SQL_C_TYPE_TIME:
        return Value::time(existing(QTime(cell.time.hour, cell.time.minute, cell.time.second)));
    case SQL_C_TYPE_TIMESTAMP:
        return Value::timestamp(
            {existing(QDate(cell.stamp.year, cell.stamp.month, cell.stamp.day)),
             existing(QTime(cell.stamp.hour, cell.stamp.minute, cell.stamp.second)),
             cell.stamp.fraction});
    case SQL_C_GUID: {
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
// variant drops each piece's terminator. The loop ends on what the driver reports, not on its
// return code alone: FreeTDS answers SQL_SUCCESS_WITH_INFO for ever for a sql_variant whose
// whole value is already in the piece. A value longer than the ceiling keeps its first part.
template <typename Unit>
Read readLong(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType, std::vector<Unit>& out)
{
    constexpr SQLLEN terminator = std::is_same_v<Unit, SQLWCHAR> ? 1 : 0;
    constexpr size_t ceiling = longValueCeiling / sizeof(Unit);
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
        SQLLEN units = capacity;
        bool lastPiece = false;
        if (indicator >= 0) {
            units = std::min(indicator / SQLLEN(sizeof(Unit)), capacity);
            lastPiece = indicator / SQLLEN(sizeof(Unit)) <= capacity;
        } else if (indicator != SQL_NO_TOTAL) {
            units = 0; // a length no value has
        }
        const size_t kept = std::min(size_t(units), ceiling - out.size());
        out.insert(out.end(), piece.begin(), piece.begin() + SQLLEN(kept));
        if (out.size() == ceiling) {
            if constexpr (std::is_same_v<Unit, SQLWCHAR>)
                if (QChar::isHighSurrogate(out.back()))
                    out.pop_back();
            return Read::Value;
        }
        if (result == SQL_SUCCESS || lastPiece || units == 0)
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

Value readFixed(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType)
{
    FixedCell cell;
    std::memset(&cell, 0, sizeof(cell));
    SQLLEN indicator = 0;
    check(SQLGetData(statement, number, cType, &cell, sizeof(cell), &indicator), SQL_HANDLE_STMT,
          statement);
    return indicator == SQL_NULL_DATA ? Value() : fixedValue(cType, reinterpret_cast<char*>(&cell));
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
    const SQLSMALLINT cType = cTypeOf(column, kind);
    if (fixedWidth(cType) > 0)
        return readFixed(statement, number, cType);
    if (kind == Value::Kind::Binary)
        return readBinary(statement, number);
    return readText(statement, number, kind);
}

CellBinding cellBinding(const Column& column)
{
    CellBinding binding;
    binding.kind = kindOf(column.sqlType);
    binding.cType = cTypeOf(column, binding.kind);
    binding.width = fixedWidth(binding.cType);
    if (binding.width > 0)
        return binding;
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
    if (fixedWidth(binding.cType) > 0)
        return fixedValue(binding.cType, data);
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
