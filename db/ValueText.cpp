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

// The seconds of a time format followed by the fraction, trailing zeros dropped.
QString withFraction(QString timeFormat, quint32 nanoseconds, QChar decimalPoint)
{
    QString digits = QStringLiteral("%1").arg(nanoseconds, 9, 10, QLatin1Char('0'));
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return timeFormat.replace(QLatin1String("ss"),
                              QLatin1String("ss'") + decimalPoint + digits + QLatin1Char('\''));
}

} // namespace

ValueText::ValueText(const QLocale& locale)
    : m_locale(locale), m_dateFormat(fullYearDateFormat(locale)),
      m_timeFormat(zonelessTimeFormat(locale))
{
    m_locale.setNumberOptions(QLocale::OmitGroupSeparator);
}

QString ValueText::number(QString digits) const
{
    digits.replace(u'.', m_locale.decimalPoint());
    if (digits.startsWith(u'-'))
        digits.replace(0, 1, m_locale.negativeSign());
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
        return m_locale.toString(value.toInteger());
    case Value::Kind::Decimal:
        return number(value.toString());
    case Value::Kind::Floating:
        return m_locale.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case Value::Kind::Date:
        return m_locale.toString(value.toDate(), m_dateFormat);
    case Value::Kind::Time:
        return m_locale.toString(value.toTime(), m_timeFormat);
    case Value::Kind::Timestamp: {
        const Timestamp& stamp = value.toTimestamp();
        const QString timeFormat =
            stamp.nanoseconds == 0
                ? m_timeFormat
                : withFraction(m_timeFormat, stamp.nanoseconds, m_locale.decimalPoint().front());
        return m_locale.toString(stamp.date, m_dateFormat) + u' ' +
               m_locale.toString(stamp.time, timeFormat);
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
