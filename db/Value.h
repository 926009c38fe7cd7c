#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QUuid>
#include <variant>

namespace db {

// A timestamp as the server sends it: no time zone, fractions to the nanosecond.
struct Timestamp {
    QDate date;
    QTime time; // whole seconds
    quint32 nanoseconds = 0;
    bool operator==(const Timestamp&) const = default;
};

// SQL Server's datetimeoffset: the local date and time, and how far east of UTC they are.
struct OffsetTimestamp {
    Timestamp local;
    qint16 offsetMinutes = 0;
    bool operator==(const OffsetTimestamp&) const = default;
};

// One cell of a result, keeping the SQL kind it came with. Exact numerics stay text so that
// no digit or scale is lost on the way to the screen.
class Value {
public:
    enum class Kind {
        Null,
        Boolean,
        Integer,
        Decimal,
        Floating,
        Date,
        Time,
        Timestamp,
        OffsetTimestamp,
        Text,
        Binary,
        Guid
    };

    Value() = default;
    static Value boolean(bool value) { return Value(Kind::Boolean, value); }
    static Value integer(qint64 value) { return Value(Kind::Integer, value); }
    static Value decimal(QString digits) { return Value(Kind::Decimal, std::move(digits)); }
    static Value floating(double value) { return Value(Kind::Floating, value); }
    static Value date(QDate value) { return Value(Kind::Date, value); }
    static Value time(QTime value, quint32 nanoseconds = 0)
    {
        return Value(Kind::Time, Timestamp{QDate(), value, nanoseconds});
    }
    static Value timestamp(Timestamp value) { return Value(Kind::Timestamp, value); }
    static Value offsetTimestamp(OffsetTimestamp value)
    {
        return Value(Kind::OffsetTimestamp, value);
    }
    static Value text(QString value) { return Value(Kind::Text, std::move(value)); }
    static Value binary(QByteArray value) { return Value(Kind::Binary, std::move(value)); }
    static Value guid(QUuid value) { return Value(Kind::Guid, value); }

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }

    bool toBool() const { return std::get<bool>(m_data); }
    qint64 toInteger() const { return std::get<qint64>(m_data); }
    double toDouble() const { return std::get<double>(m_data); }
    QDate toDate() const { return std::get<QDate>(m_data); }
    QTime toTime() const { return std::get<Timestamp>(m_data).time; }
    // Of a Time value too, with no date: the time and its fraction of a second.
    const Timestamp& toTimestamp() const { return std::get<Timestamp>(m_data); }
    const OffsetTimestamp& toOffsetTimestamp() const { return std::get<OffsetTimestamp>(m_data); }
    // The text of a Text value, or the digits of a Decimal one ("-123.40").
    const QString& toString() const { return std::get<QString>(m_data); }
    const QByteArray& toBytes() const { return std::get<QByteArray>(m_data); }
    QUuid toGuid() const { return std::get<QUuid>(m_data); }

private:
    using Data = std::variant<std::monostate, bool, qint64, double, QDate, Timestamp,
                              OffsetTimestamp, QString, QByteArray, QUuid>;
    template <typename T> Value(Kind kind, T&& data) : m_kind(kind), m_data(std::forward<T>(data))
    {
    }

    Kind m_kind = Kind::Null;
    Data m_data;
};

} // namespace db
