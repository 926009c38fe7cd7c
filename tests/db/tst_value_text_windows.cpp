#include "db/ValueText.h"

#include <QTest>

#include <windows.h>

#include <oleauto.h>

using db::Value;

Q_DECLARE_METATYPE(db::Value)

namespace {

constexpr LCID englishUs = 0x0409;
constexpr LCID germanGermany = 0x0407;
constexpr LCID arabicEgypt = 0x0C01;
constexpr LCID japaneseJapan = 0x0411;

// Takes the string the conversion made (by reference, so that it is read after the call that
// fills it); a failed conversion has no text, as an empty cell.
QString taken(HRESULT result, BSTR& text)
{
    if (FAILED(result))
        return {};
    const QString out = QString::fromWCharArray(text, SysStringLen(text));
    SysFreeString(text);
    return out;
}

// A date, a time of day or both as Windows' DATE: days since 30 December 1899, the time of
// day as their fraction.
DATE windowsDate(QDate date, QTime time, quint32 nanoseconds)
{
    const double days = date.isValid() ? double(QDate(1899, 12, 30).daysTo(date)) : 0.0;
    const double dayPart = (time.msecsSinceStartOfDay() / 1000 + nanoseconds / 1e9) / 86400.0;
    return days + dayPart;
}

// Windows' own conversion of the value to text, with its default flags, in the locale given.
QString windowsText(const Value& value, LCID locale)
{
    BSTR text = nullptr;
    switch (value.kind()) {
    case Value::Kind::Null: {
        VARIANT null;
        VARIANT out;
        VariantInit(&null);
        VariantInit(&out);
        null.vt = VT_NULL;
        const HRESULT result = VariantChangeTypeEx(&out, &null, locale, 0, VT_BSTR);
        return taken(result, out.bstrVal);
    }
    case Value::Kind::Boolean:
        return taken(
            VarBstrFromBool(value.toBool() ? VARIANT_TRUE : VARIANT_FALSE, locale, 0, &text), text);
    case Value::Kind::Integer: {
        const qint64 n = value.toInteger();
        if (n >= LONG_MIN && n <= LONG_MAX)
            return taken(VarBstrFromI4(LONG(n), locale, 0, &text), text);
        return taken(VarBstrFromI8(n, locale, 0, &text), text);
    }
    case Value::Kind::Decimal: {
        DECIMAL decimal;
        std::wstring digits = value.toString().toStdWString();
        if (FAILED(VarDecFromStr(digits.data(), englishUs, 0, &decimal)))
            return {};
        return taken(VarBstrFromDec(&decimal, locale, 0, &text), text);
    }
    case Value::Kind::Floating:
        return taken(VarBstrFromR8(value.toDouble(), locale, 0, &text), text);
    case Value::Kind::Date:
        return taken(VarBstrFromDate(windowsDate(value.toDate(), QTime(0, 0), 0), locale, 0, &text),
                     text);
    case Value::Kind::Time: {
        // A DATE of day 0 is a time of day alone; Windows writes no date for it.
        const db::Timestamp& time = value.toTimestamp();
        return taken(
            VarBstrFromDate(windowsDate({}, time.time, time.nanoseconds), locale, 0, &text), text);
    }
    case Value::Kind::Timestamp: {
        const db::Timestamp& stamp = value.toTimestamp();
        return taken(VarBstrFromDate(windowsDate(stamp.date, stamp.time, stamp.nanoseconds), locale,
                                     0, &text),
                     text);
    }
    default:
        return {};
    }
}

Value stamp(int year, int month, int day, int hour, int minute, int second, quint32 ns = 0)
{
    return Value::timestamp({QDate(year, month, day), QTime(hour, minute, second), ns});
}

} // namespace

// The cells' text beside Windows' own conversion of the same value (oleaut32's VarBstrFrom…),
// in four locales. Where they differ on purpose the row says why; the README's table of how
// values read says the same to users.
class ValueTextWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void comparedWithWindows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<uint>("lcid");
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("ours"); // where null, the same as Windows'
        struct Locale {
            const char* name;
            LCID lcid;
        };
        const Locale locales[] = {{"en_US", englishUs},
                                  {"de_DE", germanGermany},
                                  {"ar_EG", arabicEgypt},
                                  {"ja_JP", japaneseJapan}};
        // One value and its text in each of the four locales, Windows' then ours.
        struct Case {
            const char* name;
            Value value;
            QStringList windows;
            QStringList ours; // empty where every locale agrees with Windows
        };
        const QList<Case> cases = {
            {"null", Value(), {"", "", "", ""}, {}},
            {"true", Value::boolean(true), {"True", "True", "True", "True"}, {}},
            {"false", Value::boolean(false), {"False", "False", "False", "False"}, {}},
            {"integer 5", Value::integer(5), {"5", "5", "5", "5"}, {}},
            {"integer -1234567, no grouping",
             Value::integer(-1234567),
             {"-1234567", "-1234567", "-1234567", "-1234567"},
             {}},
            {"bigint lowest",
             Value::integer(std::numeric_limits<qint64>::min()),
             QStringList(4, QStringLiteral("-9223372036854775808")),
             {}},
            {"decimal -12345.6",
             Value::decimal("-12345.6"),
             {"-12345.6", "-12345,6", "-12345.6", "-12345.6"},
             {}},
            {"decimal keeps its scale: -0.50",
             Value::decimal("-0.50"),
             {"-0.5", "-0,5", "-0.5", "-0.5"},
             {"-0.50", "-0,50", "-0.50", "-0.50"}},
            {"decimal keeps 38 digits",
             Value::decimal("0.12345678901234567890123456789012345678"),
             {"", "", "", ""},
             QStringList{"0.12345678901234567890123456789012345678",
                         "0,12345678901234567890123456789012345678",
                         "0.12345678901234567890123456789012345678",
                         "0.12345678901234567890123456789012345678"}},
            {"float 5.5", Value::floating(5.5), {"5.5", "5,5", "5.5", "5.5"}, {}},
            {"float -0.1", Value::floating(-0.1), {"-0.1", "-0,1", "-0.1", "-0.1"}, {}},
            {"float a million",
             Value::floating(1e6),
             {"1000000", "1000000", "1000000", "1000000"},
             {}},
            {"float 0.0001", Value::floating(1e-4), {"0.0001", "0,0001", "0.0001", "0.0001"}, {}},
            {"float 1E-05", Value::floating(1e-5), {"1E-05", "1E-05", "1E-05", "1E-05"}, {}},
            {"float 1E+15", Value::floating(1e15), {"1E+15", "1E+15", "1E+15", "1E+15"}, {}},
            {"float shortest round trip: 1/3",
             Value::floating(1.0 / 3),
             {"0.333333333333333", "0,333333333333333", "0.333333333333333", "0.333333333333333"},
             {"0.3333333333333333", "0,3333333333333333", "0.3333333333333333",
              "0.3333333333333333"}},
            // Wine leaves the point of the exponent form as it is in every locale.
            {"float shortest round trip: highest",
             Value::floating(1.7976931348623157e308),
             QStringList(4, QStringLiteral("1.79769313486232E+308")),
             {"1.7976931348623157E+308", "1,7976931348623157E+308", "1.7976931348623157E+308",
              "1.7976931348623157E+308"}},
            {"float not a number", Value::floating(qQNaN()), QStringList(4, "NAN"),
             QStringList(4, "nan")},
            {"float infinity", Value::floating(qInf()), QStringList(4, "INF"),
             QStringList(4, "inf")},
            // Wine's own locale tables write days and months without a leading zero in
            // German and Japanese; Windows' own have "dd.MM.yyyy" and "yyyy/MM/dd", as Qt's.
            {"date",
             Value::date(QDate(1999, 12, 31)),
             {"12/31/1999", "31.12.1999", QStringLiteral("31\u200F/12\u200F/1999"), "1999/12/31"},
             {}},
            {"date, days and months below 10",
             Value::date(QDate(2026, 1, 2)),
             {"1/2/2026", "2.1.2026", QStringLiteral("2\u200F/1\u200F/2026"), "2026/1/2"},
             {"1/2/2026", "02.01.2026", QStringLiteral("2\u200F/1\u200F/2026"), "2026/01/02"}},
            {"date with a four-digit year always",
             Value::date(QDate(100, 1, 1)),
             {"1/1/100", "1.1.100", QStringLiteral("1\u200F/1\u200F/100"), "100/1/1"},
             {"1/1/0100", "01.01.0100", QStringLiteral("1\u200F/1\u200F/0100"), "0100/01/01"}},
            {"time",
             Value::time(QTime(13, 45, 30)),
             {"1:45:30 PM", "13:45:30", QStringLiteral("1:45:30 م"), "13:45:30"},
             {}},
            {"time before noon",
             Value::time(QTime(3, 4, 5)),
             {"3:04:05 AM", "03:04:05", QStringLiteral("3:04:05 ص"), "3:04:05"},
             {}},
            {"time midnight",
             Value::time(QTime(0, 0)),
             {"12:00:00 AM", "00:00:00", QStringLiteral("12:00:00 ص"), "0:00:00"},
             {}},
            {"time keeps its fraction",
             Value::time(QTime(13, 45, 30), 500000000),
             {"1:45:31 PM", "13:45:31", QStringLiteral("1:45:31 م"), "13:45:31"},
             {"1:45:30.5 PM", "13:45:30,5", QStringLiteral("1:45:30.5 م"), "13:45:30.5"}},
            {"timestamp",
             stamp(2024, 2, 29, 13, 45, 30),
             {"2/29/2024 1:45:30 PM", "29.2.2024 13:45:30",
              QStringLiteral("29\u200F/2\u200F/2024 1:45:30 م"), "2024/2/29 13:45:30"},
             {"2/29/2024 1:45:30 PM", "29.02.2024 13:45:30",
              QStringLiteral("29\u200F/2\u200F/2024 1:45:30 م"), "2024/02/29 13:45:30"}},
            {"timestamp keeps its fraction",
             stamp(2024, 2, 29, 13, 45, 30, 123000000),
             {"2/29/2024 1:45:30 PM", "29.2.2024 13:45:30",
              QStringLiteral("29\u200F/2\u200F/2024 1:45:30 م"), "2024/2/29 13:45:30"},
             {"2/29/2024 1:45:30.123 PM", "29.02.2024 13:45:30,123",
              QStringLiteral("29\u200F/2\u200F/2024 1:45:30.123 م"), "2024/02/29 13:45:30.123"}},
            {"timestamp keeps its time at midnight",
             stamp(2024, 2, 29, 0, 0, 0),
             {"2/29/2024", "29.2.2024", QStringLiteral("29\u200F/2\u200F/2024"), "2024/2/29"},
             {"2/29/2024 12:00:00 AM", "29.02.2024 00:00:00",
              QStringLiteral("29\u200F/2\u200F/2024 12:00:00 ص"), "2024/02/29 0:00:00"}},
        };
        for (const Case& c : cases)
            for (int i = 0; i < 4; ++i)
                QTest::addRow("%s, %s", c.name, locales[i].name)
                    << QString::fromLatin1(locales[i].name) << uint(locales[i].lcid) << c.value
                    << c.windows[i] << (c.ours.isEmpty() ? c.windows[i] : c.ours[i]);
    }
    void comparedWithWindows()
    {
        QFETCH(QString, locale);
        QFETCH(uint, lcid);
        QFETCH(Value, value);
        QFETCH(QString, windows);
        QFETCH(QString, ours);
        QCOMPARE(windowsText(value, lcid), windows);
        QCOMPARE(db::ValueText(QLocale(locale))(value), ours);
    }

    // On Windows the cells follow the user's own regional settings, which Qt reads from
    // Windows: for values where nothing differs on purpose, they read as Windows' conversion
    // in the user's locale, whichever it is (Wine takes it from LANG).
    void systemLocaleReadsAsWindows_data()
    {
        QTest::addColumn<Value>("value");
        QTest::newRow("null") << Value();
        QTest::newRow("true") << Value::boolean(true);
        QTest::newRow("integer") << Value::integer(-1234567);
        QTest::newRow("bigint") << Value::integer(std::numeric_limits<qint64>::max());
        QTest::newRow("decimal") << Value::decimal("-12345.6");
        QTest::newRow("float") << Value::floating(-1234.25);
        QTest::newRow("float a million") << Value::floating(1e6);
        QTest::newRow("float small") << Value::floating(1e-4);
        QTest::newRow("float exponent") << Value::floating(-1e20);
        QTest::newRow("date") << Value::date(QDate(2026, 11, 23));
        QTest::newRow("date below 10") << Value::date(QDate(2026, 1, 2));
        QTest::newRow("time afternoon") << Value::time(QTime(13, 45, 30));
        QTest::newRow("time morning") << Value::time(QTime(3, 4, 5));
        QTest::newRow("timestamp") << stamp(2024, 2, 29, 23, 59, 59);
    }
    void systemLocaleReadsAsWindows()
    {
        QFETCH(Value, value);
        QCOMPARE(db::ValueText(QLocale::system())(value), windowsText(value, LOCALE_USER_DEFAULT));
    }
};

QTEST_GUILESS_MAIN(ValueTextWindowsTest)
#include "tst_value_text_windows.moc"
