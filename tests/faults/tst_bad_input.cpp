/*
 * Sends SQL at the limits of types, lengths and syntax through the query window and compares the
 * list's text with the exact text expected. Qt Test runs each slot once for every row that its
 * _data twin adds, so a new case usually needs only a new row. All cases share one window and one
 * connection, which are set up before the first of them, and a result stays in the list until a
 * later run replaces it. Two of the tests demand exact cells; the third records values that are
 * known to come out wrong as expected failures.
 */
#include "QueryWindow.h"
#include "TestServer.h"
#include "TextDifference.h"
#include "app/Module1.h"
#include "db/CellReader.h"
#include "db/Connection.h"
#include "ui/query/MainForm.h"

#include <QLocale>
#include <QTest>

using namespace QueryWindow;

using Lines = QList<QStringList>;

namespace {

// 1,048,576, used as a count of characters or of bytes, depending on the case.
constexpr int megabyte = 1 << 20;

// The row count is compared before the cells, so that the loop asks for no line the list lacks.
// The loop follows the expected lines, so a surplus column shows up only in the comparison of
// headers. A failed check returns from this function alone, and the calling test goes on to its
// next line.
void expectList(const QStringList& expectedHeaders, const Lines& expectedLines)
{
    QCOMPARE(headers(), expectedHeaders);
    QCOMPARE(rowCount(), expectedLines.size());
    for (int row = 0; row < expectedLines.size(); ++row)
        for (int column = 0; column < expectedLines[row].size(); ++column) {
            const QString actual = cell(row, column);
            const QString& expected = expectedLines[row][column];
            // Cells can hold a million characters, so a failure reports the place and
            // textDifference's result in place of both whole texts.
            QVERIFY2(actual == expected,
                     qPrintable(QStringLiteral("line %1, column %2: ").arg(row).arg(column) +
                                textDifference(actual, expected)));
        }
}

// Counts from 1: prefix "c" and count 3 give c1, c2, c3, and an empty prefix gives the bare
// numbers 1, 2, 3.
QStringList numbered(const QString& prefix, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << prefix + QString::number(i);
    return names;
}

// Values 1, 2 with names c1, c2 give "SELECT 1 AS c1, 2 AS c2". Values go in as raw SQL, so text
// must arrive already quoted, and names must be at least as long as values.
QString selectList(const QStringList& values, const QStringList& names)
{
    QStringList items;
    for (qsizetype i = 0; i < values.size(); ++i)
        items << values[i] + QStringLiteral(" AS ") + names[i];
    return QStringLiteral("SELECT ") + items.join(QStringLiteral(", "));
}

} // namespace

// Statements and results at the edges of what the server, the driver and the list take:
// nothing crashes, and every cell reads right or, where a value cannot be shown, stays empty.
class BadInputTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, and runs none of them if a check here fails.
    // A default locale reaches only QLocale objects made after it is set, so it comes before the
    // window is shown.
    void initTestCase()
    {
        // Decimal comma and day-first dates, so that the cells show the locale's own forms.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Module1::cnSQL().setConnectionString(TestServer::connectionString());
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    // "failure" is the whole message expected, empty where none may appear; "headers" and "lines"
    // are what the list holds afterwards. The values of a row must follow the order and types of
    // these columns.
    void statements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<Lines>("lines");
        const QString megabyteOfText(megabyte, u'y');
        const QStringList previous{"p"};
        // The driver manager refuses a statement of no characters; the list keeps what it had.
        QTest::newRow("empty") << QString()
                               << QStringLiteral("Failed to execute SQL query.\r\n\r\n0 "
                                                 "[unixODBC][Driver Manager]Invalid string or "
                                                 "buffer length")
                               << previous << Lines{previous};
        // Statements without a result empty the list.
        QTest::newRow("blanks only")
            << QStringLiteral(" \t  ") << QString() << QStringList() << Lines();
        QTest::newRow("line comment only")
            << QStringLiteral("-- nothing to run") << QString() << QStringList() << Lines();
        QTest::newRow("block comment only")
            << QStringLiteral("/* nothing to run */") << QString() << QStringList() << Lines();
        // Both characters are surrogate pairs, so the text is four UTF-16 units long, but the
        // server must count 2. A pair split on its way there would change the length or the text.
        QTest::newRow("outside the Basic Multilingual Plane")
            << QStringLiteral("SELECT '🦀𝄞' AS \"𝄞\", length('🦀𝄞') AS n") << QString()
            << QStringList{"𝄞", "n"} << Lines{{"🦀𝄞", "2"}};
        QTest::newRow("1 MB long") << QStringLiteral("SELECT '%1' AS long").arg(megabyteOfText)
                                   << QString() << QStringList{"long"} << Lines{{megabyteOfText}};
        // The length lies in the comment alone, so this tries a long statement with a short
        // result, where the case before has both long.
        QTest::newRow("1 MB of comment")
            << QStringLiteral("SELECT 1 AS one /* %1 */").arg(megabyteOfText) << QString()
            << QStringList{"one"} << Lines{{"1"}};
    }
    void statements()
    {
        QFETCH(QString, statement);
        QFETCH(QString, failure);
        QFETCH(QStringList, headers);
        QFETCH(Lines, lines);
        // Puts a known result in the list first. Only then can a case tell a list that was emptied
        // from one that kept its old line p.
        run(QStringLiteral("SELECT 'p' AS p"));
        const Modal::Message message = run(statement);
        // The text must match in full, but a failure prints just its first 500 characters.
        QVERIFY2(message.text == failure, qPrintable(message.text.left(500)));
        expectList(headers, lines);
        QCOMPARE(Module1::cnSQL().State(), 0);
    }

    void results_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<Lines>("lines");
        // The parameter types let the cases below pass plain braced lists, which the << operator
        // does not accept.
        const auto row = [](const char* name, const QString& statement, const QStringList& headers,
                            const Lines& lines) {
            QTest::newRow(name) << statement << headers << lines;
        };

        row("1 MB text cell", QStringLiteral("SELECT repeat('x', %1) AS t").arg(megabyte), {"t"},
            {{QString(megabyte, u'x')}});
        // Each crab takes two UTF-16 units, so half as many of them, 524,288, again fill 1,048,576
        // units.
        row("1 MB of characters outside the BMP",
            QStringLiteral("SELECT repeat('🦀', %1) AS t").arg(megabyte / 2), {"t"},
            {{QStringLiteral("🦀").repeated(megabyte / 2)}});
        // varchar(3000) counts characters, but 3,000 crabs need 6,000 UTF-16 units, twice what the
        // declared length suggests. Three rows show that the rows after an overlong value still
        // read right.
        const QString wide = QStringLiteral("🦀").repeated(3000);
        row("text wider than its column's buffer",
            QStringLiteral("SELECT repeat('🦀', 3000)::varchar(3000) AS v, n "
                           "FROM generate_series(1, 3) AS n"),
            {"v", "n"}, {{wide, "1"}, {wide, "2"}, {wide, "3"}});
        // Beyond the ceiling the cell keeps what was read, and reading ends.
        const auto ceiling = qsizetype(db::longValueCeiling / sizeof(char16_t));
        // The ceiling is in bytes, hence the division by two for UTF-16 units. The text is 1,000
        // characters longer than that, and the column after it must still be read once the text is
        // cut.
        row("text beyond the cell's ceiling",
            QStringLiteral("SELECT repeat('x', %1) AS t, 'after' AS a").arg(ceiling + 1000),
            {"t", "a"}, {{QString(ceiling, u'x'), "after"}});
        // Each byte becomes two upper-case hex digits, so the cell holds 2 + 2 × 1,048,576 =
        // 2,097,154 characters.
        row("1 MB binary cell",
            QStringLiteral("SELECT decode(repeat('ab', %1), 'hex') AS b").arg(megabyte), {"b"},
            {{QStringLiteral("0x") + QStringLiteral("AB").repeated(megabyte)}});
        // The zero byte must not end the value, and an empty binary shows as 0x, not as an empty
        // cell.
        row("binary and empty binary",
            QStringLiteral("SELECT '\\x00ff'::bytea AS b, ''::bytea AS e"), {"b", "e"},
            {{"0x00FF", "0x"}});

        const QStringList columns = numbered(QStringLiteral("c"), 500);
        // Each value equals its column's number, so a column that is skipped or swapped shows at
        // once.
        row("500 integer columns", selectList(numbered(QString(), 500), columns), columns,
            {numbered(QString(), 500)});
        QStringList texts;
        for (const QString& value : numbered(QStringLiteral("v"), 500))
            texts << u'\'' + value + u'\'';
        row("500 text columns", selectList(texts, columns), columns,
            {numbered(QStringLiteral("v"), 500)});
        // Both columns named a must survive with their own values, 1 and 2. PostgreSQL itself
        // names the unnamed expression ?column?.
        row("duplicate, blank, unnamed and non-ASCII names",
            QStringLiteral("SELECT 1 AS a, 2 AS a, 3 AS \" \", 4 + 0, 5 AS \"Größe\", "
                           "6 AS \"漢字\", 7 AS \"🦀\""),
            {"a", "a", " ", "?column?", "Größe", "漢字", "🦀"},
            {{"1", "2", "3", "4", "5", "6", "7"}});

        // The parentheses are needed: :: binds tighter than the minus sign, so -32768::smallint
        // would first cast 32768, which is out of range.
        row("integers at their limits",
            QStringLiteral("SELECT (-32768)::smallint AS a, 32767::smallint AS b, "
                           "(-2147483648)::int AS c, 2147483647::int AS d, "
                           "(-9223372036854775808)::bigint AS e, 9223372036854775807::bigint AS f"),
            {"a", "b", "c", "d", "e", "f"},
            {{"-32768", "32767", "-2147483648", "2147483647", "-9223372036854775808",
              "9223372036854775807"}});
        // The third value has 999 decimals, 998 zeros and a 1, and shows the locale's comma.
        row("numeric with 1000 digits",
            QStringLiteral("SELECT repeat('9', 1000)::numeric AS a, "
                           "repeat('9', 1000)::numeric(1000, 0) AS b, "
                           "('-0.' || repeat('0', 998) || '1')::numeric AS c"),
            {"a", "b", "c"},
            {{QString(1000, u'9'), QString(1000, u'9'),
              QStringLiteral("-0,") + QString(998, u'0') + u'1'}});
        row("numeric not a number and infinities",
            QStringLiteral("SELECT 'NaN'::numeric AS a, 'Infinity'::numeric AS b, "
                           "'-Infinity'::numeric AS c"),
            {"a", "b", "c"}, {{"NaN", "Infinity", "-Infinity"}});
        // Floats show the fewest digits that read back as the same number, so 4.9e-324 becomes
        // 5E-324. Their special values read nan and inf, unlike the NaN and Infinity of numeric
        // above.
        row("double precision at its limits",
            QStringLiteral("SELECT 1.7976931348623157e308::float8 AS a, "
                           "-1.7976931348623157e308::float8 AS b, 2.2250738585072014e-308::float8 "
                           "AS c, 4.9e-324::float8 AS d, 'NaN'::float8 AS e, 'Infinity'::float8 "
                           "AS f, '-Infinity'::float8 AS g"),
            {"a", "b", "c", "d", "e", "f", "g"},
            {{"1,7976931348623157E+308", "-1,7976931348623157E+308", "2,2250738585072014E-308",
              "5E-324", "nan", "inf", "-inf"}});
        row("real at its limits",
            QStringLiteral("SELECT 3.4028235e38::real AS a, 1.4e-45::real AS b, 'NaN'::real AS c, "
                           "'-Infinity'::real AS d"),
            {"a", "b", "c", "d"}, {{"3,4028235E+38", "1E-45", "nan", "-inf"}});
        row("dates of the first and last years",
            QStringLiteral("SELECT '0001-01-01'::date AS a, '9999-12-31'::date AS b"), {"a", "b"},
            {{"01.01.0001", "31.12.9999"}});
        // The year 4713 BC shows as -4713, with no shift for a year zero. Fractions of a second
        // appear only where there are some.
        row("timestamps far in the past and future",
            QStringLiteral("SELECT '4713-01-01 00:00:00 BC'::timestamp AS a, "
                           "'0001-01-01 00:00:00'::timestamp AS b, "
                           "'9999-12-31 23:59:59.999999'::timestamp AS c"),
            {"a", "b", "c"},
            {{"01.01.-4713 00:00:00", "01.01.0001 00:00:00", "31.12.9999 23:59:59,999999"}});
        // PostgreSQL's 24:00:00 is no time of day a cell can show.
        const QString times = QStringLiteral("SELECT t::time AS t, n%1 FROM (VALUES ('00:00:00', "
                                             "1), ('24:00:00', 2), ('23:59:59', 3)) AS v (t, n)");
        row("times of the day's ends, fetched in blocks", times.arg(QString()), {"t", "n"},
            {{"00:00:00", "1"}, {"", "2"}, {"23:59:59", "3"}});
        // The cast turns n into text of no declared length, which moves the query to the other way
        // of reading. The odd time stands in the middle row, so the last row proves that reading
        // went on past it.
        row("times of the day's ends, read cell by cell", times.arg(QStringLiteral("::text")),
            {"t", "n"}, {{"00:00:00", "1"}, {"", "2"}, {"23:59:59", "3"}});
        row("intervals at their limits",
            QStringLiteral("SELECT '178000000 years'::interval AS a, "
                           "'-178000000 years'::interval AS b"),
            {"a", "b"}, {{"178000000 years", "-178000000 years"}});
        row("uuids at their limits",
            QStringLiteral("SELECT '00000000-0000-0000-0000-000000000000'::uuid AS a, "
                           "'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid AS b"),
            {"a", "b"},
            {{"00000000-0000-0000-0000-000000000000", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"}});
        row("empty text and control characters",
            QStringLiteral("SELECT ''::text AS a, E'a\\tb\\nc' AS b"), {"a", "b"},
            {{"", "a\tb\nc"}});
    }
    void results()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, headers);
        QFETCH(Lines, lines);
        // The message is checked first, so that a failed statement is reported with its own text
        // and not as a mismatch with the previous case's list.
        const Modal::Message message = run(statement);
        QVERIFY2(!message.shown, qPrintable(message.text));
        expectList(headers, lines);
        QCOMPARE(Module1::cnSQL().State(), 0);
    }

    // Values psqlODBC hands over as ordinary ones, with no sign that they are not: the program
    // cannot tell them from real ones. The right text, or an empty cell, is all that may show.
    void valuesTheDriverGetsWrong_data()
    {
        // "acceptable" lists the right text and the empty cell; "fault" is the reason printed with
        // the expected failure.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("acceptable");
        QTest::addColumn<QString>("fault");
        const QString era = QStringLiteral("psqlODBC drops the era of a date: 4713 BC comes as AD");
        const QString today =
            QStringLiteral("psqlODBC gives today's date, or its day and month, for a date it "
                           "cannot parse");
        const QString standIn = QStringLiteral("psqlODBC stands 9999-12-31 23:59:59 and "
                                               "-9999-01-01 in for the infinities");
        QTest::newRow("date BC") << "'4713-01-01 BC'::date" << QStringList{"01.01.-4713", ""}
                                 << era;
        QTest::newRow("date after 9999")
            << "'10000-01-01'::date" << QStringList{"01.01.10000", ""} << today;
        QTest::newRow("date infinity")
            << "'infinity'::date" << QStringList{"infinity", ""} << today;
        QTest::newRow("date -infinity")
            << "'-infinity'::date" << QStringList{"-infinity", ""} << today;
        QTest::newRow("timestamp after 9999") << "'294276-12-31 23:59:59'::timestamp"
                                              << QStringList{"31.12.294276 23:59:59", ""} << today;
        QTest::newRow("timestamp infinity")
            << "'infinity'::timestamp" << QStringList{"infinity", ""} << standIn;
        QTest::newRow("timestamp -infinity")
            << "'-infinity'::timestamp" << QStringList{"-infinity", ""} << standIn;
        // The value has 19 digits, so a float that keeps 17 loses the last two.
        QTest::newRow("money at its limit")
            << "'-92233720368547758.08'::money" << QStringList{"-92233720368547758,08", ""}
            << QStringLiteral("psqlODBC reports money as a float, which keeps 17 digits");
    }
    void valuesTheDriverGetsWrong()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, acceptable);
        QFETCH(QString, fault);
        const Modal::Message message = run(QStringLiteral("SELECT %1 AS v").arg(value));
        QVERIFY2(!message.shown, qPrintable(message.text));
        QCOMPARE(rowCount(), 1);
        // The mark applies to the next check only, so the message and row count above must truly
        // pass. Should a cell come out acceptable, Qt Test reports an unexpected pass, which
        // counts as a failure and tells that the case no longer belongs here.
        QEXPECT_FAIL("", qPrintable(fault), Continue);
        QVERIFY2(acceptable.contains(cell(0, 0)), qPrintable(cell(0, 0)));
    }
};

// The class with Q_OBJECT is declared in this source file, so moc's output has to be included
// after it or the program does not link.
QTEST_MAIN(BadInputTest)
#include "tst_bad_input.moc"
