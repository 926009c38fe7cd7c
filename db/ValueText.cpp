#include "db/ValueText.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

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

// The long time format has seconds but also a time zone, which server values do not have, at
// times in brackets ("H:mm:ss (t)"). Where it spells the time out in words ("H時mm分ss秒"), the
// time reads as Windows writes it: the short format with seconds after the minutes, behind the same
// separator ("H:mm:ss").
QString timeFormatWithSeconds(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*[(\\[]?\\bt+\\b[)\\]]?\\s*"));
    format.remove(zone);
    format = format.trimmed();
    static const QRegularExpression words(QStringLiteral("'|(?![hHmsaApP])\\p{L}"));
    static const QRegularExpression hourAndMinutes(
        QStringLiteral("([hH]+)([^hHmsa-zA-Z']+)(mm)(?!.*s)"));
    if (!words.match(format).hasMatch())
        return format;
    QString shortFormat = locale.timeFormat(QLocale::ShortFormat);
    const QRegularExpressionMatch match = hourAndMinutes.match(shortFormat);
    if (!match.hasMatch())
        return format;
    return shortFormat.insert(match.capturedEnd(3), match.captured(2) + QStringLiteral("ss"));
}

// Locales with digits of their own are written with 0 to 9 and a plain minus, as Windows does.
bool hasLatinDigits(const QLocale& locale)
{
    return locale.zeroDigit() == QLatin1String("0");
}

// The exponent's letter, of the Latin script as Windows writes it in every locale: where the
// locale's own is of another script (Arabic's "اس"), "E". A system locale on Windows can have
// Windows' 0 to 9 and yet Qt's Arabic exponent, so the letter is judged on its own.
QString latinExponent(const QLocale& locale)
{
    const QString exponent = locale.exponential();
    return exponent.compare(QLatin1String("e"), Qt::CaseInsensitive) == 0 ? exponent
                                                                          : QStringLiteral("E");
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
    : m_date(fullYearDateFormat(locale), locale), m_time(timeFormatWithSeconds(locale), locale),
      m_timestamp(fullYearDateFormat(locale) + u' ' + timeFormatWithSeconds(locale), locale),
      m_decimalPoint(decimalPointForLatinDigits(locale)),
      m_negativeSign(hasLatinDigits(locale) ? locale.negativeSign() : QStringLiteral("-")),
      m_exponent(latinExponent(locale))
{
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

// The shortest digits that read back as the same double, in fixed notation where Windows
// writes it so (a decimal exponent from -4 to 14) and as a mantissa and exponent beyond.
QString ValueText::floating(double value) const
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? m_negativeSign + QStringLiteral("inf") : QStringLiteral("inf");
    char scientific[32];
    const char* const end = std::to_chars(scientific, scientific + sizeof scientific,
                                          std::abs(value), std::chars_format::scientific)
                                .ptr;
    // "d.ddde+XX": the digits without their point, and the exponent.
    char digits[24];
    qsizetype count = 0;
    const char* c = scientific;
    for (; *c != 'e'; ++c)
        if (*c != '.')
            digits[count++] = *c;
    int exponent = 0;
    std::from_chars(c + (c[1] == '+' ? 2 : 1), end, exponent);
    const auto appendDigits = [&](QString& out, qsizetype from, qsizetype to) {
        out.append(QLatin1String(digits + from, to - from));
    };
    const auto appendZeros = [](QString& out, qsizetype zeros) {
        for (; zeros > 0; --zeros)
            out += QLatin1Char('0');
    };
    QString out;
    out.reserve(32);
    if (std::signbit(value))
        out += m_negativeSign;
    if (exponent >= -4 && exponent < 15) {
        const qsizetype whole = exponent + 1;
        if (exponent < 0) {
            out += QLatin1Char('0');
            out += m_decimalPoint;
            appendZeros(out, -whole);
            appendDigits(out, 0, count);
        } else if (count <= whole) {
            appendDigits(out, 0, count);
            appendZeros(out, whole - count);
        } else {
            appendDigits(out, 0, whole);
            out += m_decimalPoint;
            appendDigits(out, whole, count);
        }
        return out;
    }
    appendDigits(out, 0, 1);
    if (count > 1) {
        out += m_decimalPoint;
        appendDigits(out, 1, count);
    }
    out += m_exponent;
    out += QLatin1Char(exponent < 0 ? '-' : '+');
    if (qAbs(exponent) < 10)
        out += QLatin1Char('0');
    out += QString::number(qAbs(exponent));
    return out;
}

void ValueText::appendTo(const Value& value, QString& out) const
{
    switch (value.kind()) {
    case Value::Kind::Integer: {
        char digits[24];
        const qint64 integer = value.toInteger();
        const char* end = std::to_chars(digits, digits + sizeof digits, integer).ptr;
        if (integer < 0) {
            out += m_negativeSign;
            out += QLatin1String(digits + 1, end);
        } else {
            out += QLatin1String(digits, end);
        }
        return;
    }
    case Value::Kind::Date:
        m_date.appendText(out, value.toDate(), {});
        return;
    case Value::Kind::Time: {
        const Timestamp& time = value.toTimestamp();
        m_time.appendText(out, {}, time.time, time.nanoseconds);
        return;
    }
    case Value::Kind::Timestamp: {
        const Timestamp& stamp = value.toTimestamp();
        m_timestamp.appendText(out, stamp.date, stamp.time, stamp.nanoseconds);
        return;
    }
    default:
        out += (*this)(value);
    }
}

QString ValueText::operator()(const Value& value) const
{
    switch (value.kind()) {
    case Value::Kind::Null:
        return {};
    case Value::Kind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Value::Kind::Integer:
    case Value::Kind::Date:
    case Value::Kind::Time:
    case Value::Kind::Timestamp: {
        QString out;
        out.reserve(32);
        appendTo(value, out);
        return out;
    }
    case Value::Kind::Decimal:
        return number(value.toString());
    case Value::Kind::Floating:
        return floating(value.toDouble());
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
