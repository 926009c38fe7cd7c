#include "db/ValueText.h"

#include <QRegularExpression>

namespace db {

namespace {

// The short date format of some locales has a two-digit year; a database tool never may.
QString fullYearDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format;
}

// The long time format has seconds but also a time zone, which server values do not have.
QString zonelessTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    return format.trimmed();
}

// An offset from UTC as SQL Server writes it: "+05:30", "-14:00".
QString offsetText(qint16 minutes)
{
    const int distance = qAbs(int(minutes));
    return QString(minutes < 0 ? u'-' : u'+') + QStringLiteral("%1:%2")
                                                    .arg(distance / 60, 2, 10, QLatin1Char('0'))
                                                    .arg(distance % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

ValueText::ValueText(const QLocale& locale)
    : m_locale(locale), m_plainIntegers(locale.zeroDigit() == QLatin1String("0") &&
                                        locale.negativeSign() == QLatin1String("-")),
      m_date(fullYearDateFormat(locale), locale), m_time(zonelessTimeFormat(locale), locale),
      m_timestamp(fullYearDateFormat(locale) + u' ' + zonelessTimeFormat(locale), locale),
      m_decimalPoint(locale.decimalPoint()), m_negativeSign(locale.negativeSign())
{
    m_locale.setNumberOptions(QLocale::OmitGroupSeparator);
}

// Where the locale writes numbers as the server does, the digits are shared, not copied.
QString ValueText::number(QString digits) const
{
    if (m_decimalPoint != u".")
        digits.replace(u'.', m_decimalPoint);
    if (m_negativeSign != u"-" && digits.startsWith(u'-'))
        digits.replace(0, 1, m_negativeSign);
    return digits;
}

QString ValueText::operator()(const Value& value) const
{
    switch (value.kind()) {
    case Value::Kind::Null:
        return {};
    case Value::Kind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Value::Kind::Integer:
        return m_plainIntegers ? QString::number(value.toInteger())
                               : m_locale.toString(value.toInteger());
    case Value::Kind::Decimal:
        return number(value.toString());
    case Value::Kind::Floating:
        return m_locale.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case Value::Kind::Date:
        return m_date.text(value.toDate(), {});
    case Value::Kind::Time: {
        const Timestamp& time = value.toTimestamp();
        return m_time.text({}, time.time, time.nanoseconds);
    }
    case Value::Kind::Timestamp: {
        const Timestamp& stamp = value.toTimestamp();
        return m_timestamp.text(stamp.date, stamp.time, stamp.nanoseconds);
    }
    case Value::Kind::OffsetTimestamp: {
        const OffsetTimestamp& stamp = value.toOffsetTimestamp();
        return m_timestamp.text(stamp.local.date, stamp.local.time, stamp.local.nanoseconds) +
               u' ' + offsetText(stamp.offsetMinutes);
    }
    case Value::Kind::Text:
        return value.toString();
    case Value::Kind::Binary:
        return QStringLiteral("0x") + QString::fromLatin1(value.toBytes().toHex().toUpper());
    case Value::Kind::Guid:
        return value.toGuid().toString(QUuid::WithoutBraces).toUpper();
    }
    return {};
}

} // namespace db
