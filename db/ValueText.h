#pragma once

#include "db/DateTimeFormat.h"
#include "db/Value.h"

#include <QLocale>

namespace db {

// How every kind of value reads on screen: the conversion of the user's regional settings
// for numbers, dates and times, with no digit lost; NULL reads as empty text. Digits are 0 to
// 9 in every locale, as Windows' own conversion writes them. The formats are worked out once,
// since a result may have millions of cells.
class ValueText {
public:
    explicit ValueText(const QLocale& locale = QLocale());

    QString operator()(const Value& value) const;
    // The same text, written at the end of out: integers, dates and times then take no string
    // of their own, which spares millions of allocations where out is kept for the next value.
    void appendTo(const Value& value, QString& out) const;

private:
    QString number(QString digits) const;
    QString floating(double value) const;

    DateTimeFormat m_date;
    DateTimeFormat m_time;
    DateTimeFormat m_timestamp;
    QString m_decimalPoint;
    QString m_negativeSign;
    QString m_exponent;
};

} // namespace db
