/*
 * Checks how database values turn into display text under a given locale. One test feeds a table
 * of values, each with a locale and its expected text, through db::ValueText. The other builds a
 * db::DateTimeFormat from each format of each locale Qt offers and compares its output with
 * QLocale's own, after the digits in QLocale's text are mapped to 0 to 9. The first pins exact
 * strings, so it also depends on the locale data Qt carries; the second takes its expectation from
 * Qt at run time.
 */
#include "db/DateTimeFormat.h"
#include "db/ValueText.h"

#include <QTest>

using db::Value;

// Lets QTest carry a Value through addColumn and QFETCH, which store cells by meta-type. The macro
// has to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(db::Value)

class ValueTextTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with the test of the same name by the _data suffix and runs that test
    // once per row. QFETCH looks columns up by name, so the strings here must match the variables
    // there.
    void everyKindReadsInTheUsersFormat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("text");
        // Streams the cells in the order the columns were added; another order would fail QTest's
        // type check or swap the two strings.
        const auto row = [](const char* name, const char* locale, Value value,
                            const QString& text) {
            QTest::newRow(name) << QString::fromLatin1(locale) << value << text;
        };
        // QString's == holds a null string equal to an empty one, so this row proves only that no
        // text appears.
        row("null", "en_US", Value(), QString());
        row("true", "de_DE", Value::boolean(true), QStringLiteral("True"));
        row("integer without grouping", "en_US", Value::integer(-1234567), "-1234567");
        row("decimal keeps its scale", "en_US", Value::decimal("-12345.60"), "-12345.60");
        row("decimal comma", "de_DE", Value::decimal("12345.60"), "12345,60");
        row("float", "de_DE", Value::floating(0.1), "0,1");
        // Sixteen digits are the fewest that read back as the same double; fifteen would give a
        // neighbouring value.
        row("float shortest", "en_US", Value::floating(1.0 / 3), "0.3333333333333333");
        row("not a number", "en_US", Value::floating(qQNaN()), "nan");
        row("date, full year", "en_US", Value::date(QDate(1999, 12, 31)), "12/31/1999");
        row("date", "de_DE", Value::date(QDate(1999, 12, 31)), "31.12.1999");
        row("time without zone", "de_DE", Value::time(QTime(23, 59, 58)), "23:59:58");
        // The last argument is nanoseconds: 123456700 is .123456700 s, and dropping the trailing
        // zeros leaves 1234567.
        row("time with fraction", "de_DE", Value::time(QTime(13, 45, 30), 123456700),
            "13:45:30,1234567");
        // The offset is in minutes east of UTC: 330 = 5 * 60 + 30, hence +05:30.
        row("timestamp with offset east", "de_DE",
            Value::offsetTimestamp({{QDate(2024, 2, 29), QTime(13, 45, 30), 500000000}, 330}),
            "29.02.2024 13:45:30,5 +05:30");
        row("timestamp with offset west", "en_US",
            Value::offsetTimestamp({{QDate(2024, 2, 29), QTime(13, 45, 30), 0}, -14 * 60}),
            "2/29/2024 1:45:30 PM -14:00");
        row("timestamp with fraction", "de_DE",
            Value::timestamp({QDate(2026, 1, 2), QTime(3, 4, 5), 120000000}),
            "02.01.2026 03:04:05,12");
        row("timestamp 12-hour", "en_US", Value::timestamp({QDate(2026, 1, 2), QTime(13, 4, 5), 0}),
            "1/2/2026 1:04:05 PM");
        // Four rows pin both edges of plain notation: 1e-4 is still written out and 1e-5 is not,
        // while 1e15 already has an exponent.
        row("float a million, not in exponent form", "en_US", Value::floating(1e6), "1000000");
        row("float small, not in exponent form", "de_DE", Value::floating(-1e-4), "-0,0001");
        row("float from 1E+15 in exponent form", "en_US", Value::floating(1e15), "1E+15");
        row("float below 1E-04 in exponent form", "en_US", Value::floating(1e-5), "1E-05");
        row("float, exponent with every digit", "ja_JP", Value::floating(-123456789012345678.0),
            "-1.2345678901234568E+17");
        row("time with seconds in the short format's way", "ja_JP",
            Value::time(QTime(13, 45, 30), 500000000), "13:45:30.5");
        row("timestamp with seconds", "ja_JP",
            Value::timestamp({QDate(2024, 2, 29), QTime(3, 4, 5), 0}), "2024/02/29 3:04:05");
        row("time without the brackets of its zone", "es_ES", Value::time(QTime(3, 4, 5)),
            "3:04:05");
        // Locales with digits of their own are written with 0 to 9, as Windows writes them.
        row("integer, Arabic locale", "ar_EG", Value::integer(5), "5");
        row("negative integer, Arabic locale", "ar_EG", Value::integer(-1234567), "-1234567");
        row("decimal, Arabic locale", "ar_EG", Value::decimal("-5.50"), "-5.50");
        row("float, Arabic locale", "ar_EG", Value::floating(5.5), "5.5");
        row("float exponent, Arabic locale", "ar_EG", Value::floating(1.5e300), "1.5E+300");
        row("time with fraction, Arabic locale", "ar_EG", Value::time(QTime(13, 45, 30), 500000000),
            QStringLiteral("1:45:30.5 م"));
        // U+200F is the invisible right-to-left mark in the locale's date pattern; it must survive
        // into the text, so it is escaped here to stay visible.
        row("timestamp, Arabic locale", "ar_EG",
            Value::timestamp({QDate(2024, 2, 29), QTime(3, 4, 5), 0}),
            QStringLiteral("29\u200F/2\u200F/2024 3:04:05 ص"));
        row("float, Persian locale", "fa_IR", Value::floating(-2.5), "-2.5");
        row("date, Marathi locale", "mr_IN", Value::date(QDate(2024, 2, 29)), "29/2/2024");
        row("text", "en_US", Value::text("漢字 🦀"), "漢字 🦀");
        row("binary", "en_US", Value::binary(QByteArray::fromHex("00ff1a")), "0x00FF1A");
        row("empty binary", "en_US", Value::binary({}), "0x");
        row("guid", "en_US", Value::guid(QUuid("{6f1c2b1e-0b5a-4c1e-9f3a-2a1b3c4d5e6f}")),
            "6F1C2B1E-0B5A-4C1E-9F3A-2A1B3C4D5E6F");
    }
    void everyKindReadsInTheUsersFormat()
    {
        QFETCH(QString, locale);
        QFETCH(Value, value);
        QFETCH(QString, text);
        QCOMPARE(db::ValueText(QLocale(locale))(value), text);
    }

    // The prepared formats must write what QLocale writes, in every locale Qt knows, with the
    // digits 0 to 9 in place of the locale's own.
    void preparedFormatsMatchTheLocalesOwn()
    {
        // Works on whole code points because some scripts have their digits outside the BMP, where
        // a single QChar is half a surrogate pair. U+0665, for example, has digit value 5 and
        // becomes '5'; anything with value -1 is copied as it is.
        const auto latinDigits = [](const QString& text) {
            QString out;
            for (const char32_t c : text.toUcs4())
                out += QChar::digitValue(c) >= 0 ? QString(QChar(u'0' + QChar::digitValue(c)))
                                                 : QString::fromUcs4(&c, 1);
            return out;
        };
        const QList<QLocale> locales = QLocale::matchingLocales(
            QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Chosen for the edges: the hours 0 and 12 on a 12-hour clock, a one-digit year that needs
        // padding, and 7 and 500 milliseconds for leading and trailing zeros in a fraction.
        const std::pair<QDate, QTime> moments[] = {{QDate(2026, 1, 2), QTime(0, 4, 5)},
                                                   {QDate(1999, 12, 31), QTime(12, 59, 58, 7)},
                                                   {QDate(9, 7, 14), QTime(23, 0, 0, 500)}};
        int compared = 0;
        const auto nameHasDigit = [](const QLocale& locale) {
            for (int month = 1; month <= 12; ++month)
                for (const QChar c : locale.monthName(month, QLocale::ShortFormat))
                    if (c.isDigit())
                        return true;
            return false;
        };
        for (const QLocale& locale : locales) {
            QString timeFormat = locale.timeFormat(QLocale::LongFormat);
            // text() is given no zone, whereas QLocale would write one for the UTC moment, so the
            // zone letter goes before either side sees the format.
            timeFormat.remove(u't');
            // The last format covers quoting: a doubled quote inside quoted text and one outside
            // it both stand for a single quote.
            const QStringList formats = {locale.dateFormat(QLocale::ShortFormat),
                                         locale.dateFormat(QLocale::LongFormat),
                                         locale.timeFormat(QLocale::ShortFormat),
                                         timeFormat.trimmed() + QStringLiteral(" zzz z"),
                                         QStringLiteral("'It''s' ddd d MMM yy, hh:mm ap ''")};
            for (const QString& format : formats) {
                const db::DateTimeFormat prepared(format, locale);
                for (const auto& [date, time] : moments) {
                    // UTC has no daylight saving gaps, so each moment exists and keeps its hour
                    // whatever the machine's zone.
                    const QString own = locale.toString(QDateTime(date, time, Qt::UTC), format);
                    // Qt cuts a lone "z" of digits outside the BMP through a surrogate pair, and
                    // a name that is a digit (Dzongkha's short months) stays as the locale has it.
                    if (!own.isValidUtf16() || (format.contains(u'M') && nameHasDigit(locale)))
                        continue;
                    // Only Qt's text is mapped; the prepared format has to produce 0 to 9 by
                    // itself.
                    QCOMPARE(prepared.text(date, time), latinDigits(own));
                    ++compared;
                }
            }
        }
        // Guards against passing with nothing compared, since skipped cases are silent. A locale
        // gives at most 5 formats * 3 moments = 15 comparisons, so at least 67 locales must take
        // part.
        QVERIFY(compared > 1000);
    }
};

QTEST_GUILESS_MAIN(ValueTextTest)
#include "tst_value_text.moc"
