#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>
#include <vector>

namespace db {

// The decimal point to write with the digits 0 to 9. The Arabic decimal separator belongs to
// the Arabic-Indic digits; where those are the locale's own, Windows writes 0 to 9 with a
// full stop, and so do we.
QChar decimalPointForLatinDigits(const QLocale& locale);

// A date or time format of QLocale's kind, split once into its pieces, so that a million
// timestamps are each written with a few appends instead of a fresh parse of the format.
// Digits are always 0 to 9, as Windows writes dates in every locale, also in those with digits
// of their own. Years outside 1 to 9999 go through QLocale.
class DateTimeFormat {
public:
    DateTimeFormat(const QString& format, const QLocale& locale);

    // A fraction of a second, when there is one, follows the seconds: the decimal point and
    // the nanoseconds without trailing zeros.
    QString text(QDate date, QTime time, quint32 nanoseconds = 0) const;
    // The same text, written at the end of out.
    void appendText(QString& out, QDate date, QTime time, quint32 nanoseconds = 0) const;

private:
    enum class Field {
        Literal,
        Day,
        DayName,
        Month,
        MonthName,
        Year,
        Hour,
        Minute,
        Second,
        Milliseconds,
        AmPm
    };
    struct Piece {
        Field field;
        int width = 0; // digits, or for names 3 for short and 4 for long
        QString literal;
        QStringList names; // of the days from Monday, or of the months from January
    };
    struct DateParts {
        int year = 0;
        int month = 0;
        int day = 0;
        int dayOfWeek = 0;
    };

    void appendPiece(QString& out, const Piece& piece, const DateParts& date, QTime time) const;
    QString fallback(QDate date, QTime time, quint32 nanoseconds) const;

    QLocale m_locale;
    QString m_format;
    std::vector<Piece> m_pieces;
    bool m_twelveHour = false;
    bool m_hasDate = false;
    bool m_hasTime = false;
    QChar m_decimalPoint;
};

} // namespace db
