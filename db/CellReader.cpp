#include "db/CellReader.h"

#include "db/Diagnostics.h"

#include <QRegularExpression>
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

// SQL Server's own types for time with fractions and datetimeoffset, as its drivers report
// them.
constexpr SQLSMALLINT sqlServerTime = -154;
constexpr SQLSMALLINT sqlServerOffsetTimestamp = -155;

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
    case sqlServerTime:
        return Value::Kind::Time;
    case SQL_TYPE_TIMESTAMP:
        return Value::Kind::Timestamp;
    case sqlServerOffsetTimestamp:
        return Value::Kind::OffsetTimestamp;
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

// A real is read as one: widened to a double on the driver's side, 3.14 would show as
// 3.140000104904175. (SQL_FLOAT's size is not a precision in bits with every driver: psqlODBC
// gives a double 17, its decimal digits.)
bool isSingle(const Column& column)
{
    return column.sqlType == SQL_REAL;
}

SQLSMALLINT cTypeOf(const Column& column, Value::Kind kind)
{
    if (isSingle(column))
        return SQL_C_FLOAT;
    // A time of SQL Server's own type keeps its fraction of a second only this way; ODBC's
    // own time struct has none, and other drivers give it only in the time's text.
    if (column.sqlType == sqlServerTime)
        return SQL_C_TYPE_TIMESTAMP;
    if (kind == Value::Kind::Time)
        return SQL_C_WCHAR;
    switch (kind) {
    case Value::Kind::Boolean:
        return SQL_C_BIT;
    case Value::Kind::Integer:
        return SQL_C_SBIGINT;
    case Value::Kind::Floating:
        return SQL_C_DOUBLE;
    case Value::Kind::Date:
        return SQL_C_TYPE_DATE;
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

Error oddLength()
{
    return Error(NoDiagnostics, QStringLiteral("The driver gave a length that no value has."));
}

// A time as drivers write it, "13:45:30" or "13:45:30.5", the fraction of any length up to
// nanoseconds. Read by hand: it is read for every cell of a time column, on the worker.
Value timeValue(QStringView text)
{
    const auto digits = [&text](qsizetype from, qsizetype count) {
        int number = 0;
        for (qsizetype at = from; at < from + count; ++at) {
            const char16_t digit = at < text.size() ? text[at].unicode() : u' ';
            if (digit < u'0' || digit > u'9')
                return -1;
            number = number * 10 + (digit - u'0');
        }
        return number;
    };
    const int hours = digits(0, 2);
    const int minutes = digits(3, 2);
    const int seconds = digits(6, 2);
    const qsizetype fractionDigits = text.size() - 9;
    const bool hasFraction = text.size() > 8;
    if (hours < 0 || minutes < 0 || seconds < 0 || text[2] != u':' || text[5] != u':' ||
        (hasFraction && (text[8] != u'.' || fractionDigits < 1 || fractionDigits > 9)))
        throw Error(NoDiagnostics, QStringLiteral("The driver gave a time that cannot be read."));
    const QTime time = existing(QTime(hours, minutes, seconds));
    quint32 nanoseconds = hasFraction ? quint32(digits(9, fractionDigits)) : 0;
    if (hasFraction && int(nanoseconds) < 0)
        throw Error(NoDiagnostics, QStringLiteral("The driver gave a time that cannot be read."));
    for (qsizetype scale = hasFraction ? fractionDigits : 9; scale < 9; ++scale)
        nanoseconds *= 10;
    return Value::time(time, nanoseconds);
}

// The value of a fixed-size cell; the data need not be aligned.
Value fixedValue(Value::Kind kind, SQLSMALLINT cType, const char* data)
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
    case SQL_C_TYPE_TIMESTAMP: {
        const QTime time = existing(QTime(cell.stamp.hour, cell.stamp.minute, cell.stamp.second));
        if (kind == Value::Kind::Time)
            return Value::time(time, cell.stamp.fraction);
        return Value::timestamp({existing(QDate(cell.stamp.year, cell.stamp.month, cell.stamp.day)),
                                 time, cell.stamp.fraction});
    }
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

// SQL Server's datetimeoffset comes as the driver's text, "2024-02-29 13:45:30.1234567 +05:30"
// (FreeTDS leaves out the leading zeros of a year before 1000); any other text stays as it
// came.
Value offsetTimestamp(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{1,4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))? ([+-])(\d{2}):(\d{2})$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return Value::text(text);
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        return Value::text(text);
    const QString fraction = match.captured(7).leftJustified(9, u'0');
    const int offset = (number(9) * 60 + number(10)) * (match.capturedView(8) == u'-' ? -1 : 1);
    return Value::offsetTimestamp({{date, time, fraction.toUInt()}, qint16(offset)});
}

Value textValue(Value::Kind kind, const SQLWCHAR* units, qsizetype length)
{
    QString text = fromOdbcText(units, length);
    switch (kind) {
    case Value::Kind::Decimal:
        return Value::decimal(std::move(text));
    case Value::Kind::OffsetTimestamp:
        return offsetTimestamp(text);
    case Value::Kind::Time:
        return timeValue(text);
    default:
        return Value::text(std::move(text));
    }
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
    for (bool first = true;; first = false) {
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
            // The whole length is known at the first piece: room for it at once.
            if (first)
                out.reserve(std::min(size_t(indicator) / sizeof(Unit), ceiling));
        } else if (indicator != SQL_NO_TOTAL) {
            throw oddLength();
        } else if (result == SQL_SUCCESS) {
            // The last piece of a value of no stated length: text ends at its terminator, and
            // binary data, which has none, cannot be told from what follows it.
            if constexpr (std::is_same_v<Unit, SQLWCHAR>)
                units = std::find(piece.begin(), piece.begin() + capacity, Unit(0)) - piece.begin();
            else
                throw oddLength();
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

Value readFixed(SQLHSTMT statement, SQLUSMALLINT number, Value::Kind kind, SQLSMALLINT cType)
{
    FixedCell cell;
    std::memset(&cell, 0, sizeof(cell));
    SQLLEN indicator = 0;
    check(SQLGetData(statement, number, cType, &cell, sizeof(cell), &indicator), SQL_HANDLE_STMT,
          statement);
    return indicator == SQL_NULL_DATA ? Value()
                                      : fixedValue(kind, cType, reinterpret_cast<char*>(&cell));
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
        return readFixed(statement, number, kind, cType);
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
    case Value::Kind::Time:
        // Room for nanoseconds, whatever size the driver gives.
        binding.width = SQLLEN(std::max<SQLULEN>(column.size, 18) + 1) * SQLLEN(sizeof(SQLWCHAR));
        break;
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

bool boundCellFits(const CellBinding& binding, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA || fixedWidth(binding.cType) > 0)
        return true;
    if (indicator == SQL_NO_TOTAL)
        return false;
    if (indicator < 0)
        return true; // a length no value has, which boundCell fails
    // A text that filled its buffer lost its end to the terminator.
    const SQLLEN room = binding.kind == Value::Kind::Binary
                            ? binding.width
                            : binding.width - SQLLEN(sizeof(SQLWCHAR));
    return indicator <= room;
}

std::optional<Value> boundCell(const CellBinding& binding, const char* data, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA)
        return Value();
    if (indicator < 0 && indicator != SQL_NO_TOTAL && fixedWidth(binding.cType) == 0)
        throw oddLength();
    if (fixedWidth(binding.cType) > 0)
        return fixedValue(binding.kind, binding.cType, data);
    if (!boundCellFits(binding, indicator))
        return std::nullopt;
    if (binding.kind == Value::Kind::Binary)
        return Value::binary(QByteArray(data, qsizetype(indicator)));
    return textValue(binding.kind, reinterpret_cast<const SQLWCHAR*>(data),
                     qsizetype(indicator) / qsizetype(sizeof(SQLWCHAR)));
}

} // namespace db
