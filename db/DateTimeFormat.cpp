/*
 * Turns dates and times into text from a format that is parsed only once. The constructor walks
 * the format and fills m_pieces, looking up day and month names in the locale as it goes, and
 * notes in flags whether the format holds a date, a time or an AM/PM mark. Each call to appendText
 * then walks the pieces in order and appends to the caller's string. Dates that the pieces can't
 * write go to QLocale with the kept format string.
 */
#include "db/DateTimeFormat.h"

#include <functional>

namespace db {

namespace {

// How many of the same letter in a row make one field: more start the next one.
int runLength(const QString& format, qsizetype at, int most)
{
    // The letter at the start counts itself, so the result is at least 1. With a limit of 4,
    // "ddddd" gives 4 and then 1: a day name followed by a day number.
    int length = 1;
    while (length < most && at + length < format.size() && format[at + length] == format[at])
        ++length;
    return length;
}

// Written in place rather than through QString::number, which would allocate for every field
// of millions of timestamps.
void appendNumber(QString& out, unsigned value, int width)
{
    // Ten digits hold the largest 32-bit value, 4294967295. They are collected lowest first and
    // written backwards: 7 at width 2 stores "7", pads one zero and gives "07". A value wider than
    // the width is written whole.
    char16_t digits[10];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = count; pad < width; ++pad)
        out += u'0';
    while (count > 0)
        out += QChar(digits[--count]);
}

// The nanoseconds, which are not 0, as nine digits without their trailing zeros.
void appendFraction(QString& out, quint32 nanoseconds)
{
    appendNumber(out, nanoseconds, 9);
    // Trimming works on the end of out itself, so a nonzero value is what stops it: 5000 is
    // written as "000005000" and ends as "000005". With 0 it would go on into zeros that were
    // there before.
    while (out.endsWith(u'0'))
        out.chop(1);
}

QString fractionDigits(quint32 nanoseconds)
{
    QString digits;
    appendFraction(digits, nanoseconds);
    return digits;
}

QStringList names(int count, const std::function<QString(int)>& name)
{
    QStringList all;
    // Qt numbers days and months from 1, so the name of number n lies at index n - 1.
    for (int i = 1; i <= count; ++i)
        all.append(name(i));
    return all;
}

QLocale::FormatType nameFormat(int letters)
{
    return letters == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
}

// QLocale's text with any decimal digit, of whatever script, written as 0 to 9.
QString withLatinDigits(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Walks whole code points, because the digits of some scripts lie outside the 16-bit range and
    // take two QChars.
    for (const char32_t c : text.toUcs4()) {
        const int digit = QChar::digitValue(c);
        if (digit >= 0)
            out += QChar(char16_t(u'0' + digit));
        else
            out += QStringView(QChar::fromUcs4(c));
    }
    return out;
}

} // namespace

QChar decimalPointForLatinDigits(const QLocale& locale)
{
    const QChar point = locale.decimalPoint().front();
    return point == QChar(0x066B) ? QChar(u'.') : point;
}

DateTimeFormat::DateTimeFormat(const QString& format, const QLocale& locale)
    : m_locale(locale), m_format(format), m_decimalPoint(decimalPointForLatinDigits(locale))
{
    // Joins neighbouring literal text into one piece, so that it costs a single append for each
    // value written.
    const auto literal = [this](const QString& text) {
        if (!m_pieces.empty() && m_pieces.back().field == Field::Literal)
            m_pieces.back().literal += text;
        else
            m_pieces.push_back({Field::Literal, 0, text, {}});
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            // Quoted text; two quotes stand for one.
            qsizetype end = i + 1;
            QString text;
            while (end < format.size()) {
                if (format[end] == u'\'') {
                    if (end + 1 < format.size() && format[end + 1] == u'\'') {
                        text += u'\'';
                        end += 2;
                        continue;
                    }
                    break;
                }
                text += format[end++];
            }
            // An empty pair of quotes stands for one quote character. The size check tells it from
            // a lone quote at the end of the format, which adds no text. An unclosed quote takes
            // everything up to the end.
            literal(end == i + 1 && end < format.size() ? QStringLiteral("'") : text);
            i = end + 1;
            continue;
        }
        // Each case sets how many characters it has used, and the loop moves on by that many.
        int length = 1;
        switch (c.unicode()) {
        case 'd':
            length = runLength(format, i, 4);
            if (length >= 3)
                m_pieces.push_back({Field::DayName, length, {}, names(7, [&](int day) {
                                        return locale.dayName(day, nameFormat(length));
                                    })});
            else
                m_pieces.push_back({Field::Day, length, {}, {}});
            m_hasDate = true;
            break;
        case 'M':
            length = runLength(format, i, 4);
            if (length >= 3)
                m_pieces.push_back({Field::MonthName, length, {}, names(12, [&](int month) {
                                        return locale.monthName(month, nameFormat(length));
                                    })});
            else
                m_pieces.push_back({Field::Month, length, {}, {}});
            m_hasDate = true;
            break;
        case 'y':
            length = runLength(format, i, 4);
            // One or three letters are not a year field, so they stay as text and don't mark the
            // format as having a date.
            if (length == 1 || length == 3) {
                literal(QString(length, u'y'));
            } else {
                m_pieces.push_back({Field::Year, length, {}, {}});
                m_hasDate = true;
            }
            break;
        case 'h':
        case 'H':
            length = runLength(format, i, 2);
            // The letter is kept because "h" and "H" differ once an AM/PM mark is present.
            m_pieces.push_back({Field::Hour, length, QString(c), {}});
            m_hasTime = true;
            break;
        case 'm':
            length = runLength(format, i, 2);
            m_pieces.push_back({Field::Minute, length, {}, {}});
            m_hasTime = true;
            break;
        case 's':
            length = runLength(format, i, 2);
            m_pieces.push_back({Field::Second, length, {}, {}});
            m_hasTime = true;
            break;
        case 'z':
            length = runLength(format, i, 3);
            // A run of two letters is used up as one field and written like a single "z".
            m_pieces.push_back({Field::Milliseconds, length == 3 ? 3 : 1, {}, {}});
            m_hasTime = true;
            break;
        case 'A':
        case 'a':
            // Takes the "p" of "ap" in either case; the first letter alone decides the case of the
            // output.
            length = (i + 1 < format.size() && format[i + 1].toLower() == u'p') ? 2 : 1;
            m_pieces.push_back({Field::AmPm, 0, QString(c), {}});
            // The mark usually comes after the hour, as in "h:mm AP", so the flag is read when a
            // value is written, not while parsing.
            m_twelveHour = true;
            break;
        default:
            literal(QString(c));
        }
        i += length;
    }
}

void DateTimeFormat::appendPiece(QString& out, const Piece& piece, const DateParts& date,
                                 QTime time) const
{
    switch (piece.field) {
    case Field::Literal:
        out += piece.literal;
        break;
    case Field::Day:
        appendNumber(out, unsigned(date.day), piece.width);
        break;
    case Field::DayName:
        out += piece.names[date.dayOfWeek - 1];
        break;
    case Field::Month:
        appendNumber(out, unsigned(date.month), piece.width);
        break;
    case Field::MonthName:
        out += piece.names[date.month - 1];
        break;
    case Field::Year:
        appendNumber(out, unsigned(piece.width == 2 ? date.year % 100 : date.year), piece.width);
        break;
    case Field::Hour: {
        int hour = time.hour();
        // On the 12-hour clock 0 and 12 both give 12, and 13 gives 1.
        if (m_twelveHour && piece.literal == u"h")
            hour = hour % 12 == 0 ? 12 : hour % 12;
        appendNumber(out, unsigned(hour), piece.width);
        break;
    }
    case Field::Minute:
        appendNumber(out, unsigned(time.minute()), piece.width);
        break;
    case Field::Second:
        appendNumber(out, unsigned(time.second()), piece.width);
        break;
    case Field::Milliseconds: {
        // A lone "z" is the fraction of the second as digits, without trailing zeros.
        QString digits;
        // Padding to three digits before trimming keeps the place value: 50 ms becomes "050" and
        // then "05", while 0 keeps one "0".
        appendNumber(digits, unsigned(time.msec()), 3);
        if (piece.width == 1)
            while (digits.size() > 1 && digits.endsWith(u'0'))
                digits.chop(1);
        out += digits;
        break;
    }
    case Field::AmPm: {
        const QString text = time.hour() < 12 ? m_locale.amText() : m_locale.pmText();
        out += piece.literal == u"a" ? text.toLower() : text.toUpper();
        break;
    }
    }
}

QString DateTimeFormat::fallback(QDate date, QTime time, quint32 nanoseconds) const
{
    QString format = m_format;
    // The fraction goes in as quoted text so that QLocale copies it unchanged: with 120000000 and
    // a point, "HH:mm:ss" becomes "HH:mm:ss'.12'".
    if (nanoseconds != 0)
        format.replace(QLatin1String("ss"),
                       QLatin1String("ss'") + m_decimalPoint + fractionDigits(nanoseconds) + u'\'');
    // UTC has no daylight-saving gaps, so no time of day is shifted or rejected.
    if (m_hasDate && m_hasTime)
        return withLatinDigits(m_locale.toString(QDateTime(date, time, Qt::UTC), format));
    return withLatinDigits(m_hasDate ? m_locale.toString(date, format)
                                     : m_locale.toString(time, format));
}

QString DateTimeFormat::text(QDate date, QTime time, quint32 nanoseconds) const
{
    QString out;
    out.reserve(32);
    appendText(out, date, time, nanoseconds);
    return out;
}

void DateTimeFormat::appendText(QString& out, QDate date, QTime time, quint32 nanoseconds) const
{
    // The date's parts are worked out once, not once for each of its fields.
    DateParts parts;
    if (m_hasDate) {
        date.getDate(&parts.year, &parts.month, &parts.day);
        parts.dayOfWeek = date.dayOfWeek();
    }
    // An invalid date has year 0 and so leaves here too, before its zero day or month could index
    // the names at -1.
    if (m_hasDate && (parts.year < 1 || parts.year > 9999)) {
        out += fallback(date, time, nanoseconds);
        return;
    }
    for (const Piece& piece : m_pieces) {
        appendPiece(out, piece, parts, time);
        // The fraction belongs to the seconds field, so a format without seconds writes none.
        if (piece.field == Field::Second && nanoseconds != 0) {
            out += m_decimalPoint;
            appendFraction(out, nanoseconds);
        }
    }
}

} // namespace db
