/*
 * Signs in to a server once, then runs SELECT statements through the query window and compares the
 * headers and cells of its list with expected texts. The table of typeCases() becomes two data
 * rows per value, one for the C locale and one for de_DE, and the test sets that locale before it
 * runs the query. The other tests look at NULLs, column names and a version string. They all share
 * one main form and the sign-in made by initTestCase(), and cleanup() restores the C locale so
 * that no test inherits German.
 */
#include "LoginDialog.h"
#include "QueryWindow.h"
#include "SqlServer.h"
#include "TextDifference.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/query/MainForm.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using namespace QueryWindow;

namespace {

// 1,048,576. Each byte of the varbinary(max) case shows as two hex digits after "0x", so its
// expected text is 2 + 2 * 1,048,576 = 2,097,154 characters long.
constexpr int megabyte = 1 << 20;

// One value of a type and what it shows in each locale.
struct TypeCase {
    // Fills the %s of QTest::addRow(), a printf-style call that a QString could not go through.
    const char* name;
    // Takes the place of %1 in "SELECT %1 AS v", so it must be one scalar expression without an
    // alias.
    QString expression;
    // Compared in full, so padding blanks and trailing zeros count.
    QString c;
    // Only a null string, as {} gives, falls back to c; "" would be an expectation of its own, an
    // empty cell.
    QString german; // the same as c where empty
};

// Where SQL Server and the TDS test server agree; what only the test server does differently
// (microseconds for time, datetime2 and datetimeoffset, rounding up to 24:00:00) stays out.
QList<TypeCase> typeCases()
{
    // Some expectations differ from their literal for a reason. The smallest normal real reads
    // -1.1754944e-38 because fewer digits than the literal's already identify that float. The
    // datetime type counts in 1/300 second, and .123 is a fraction that survives this. 14:00 at
    // +14:00 on 1 January 0001 is midnight UTC, the earliest instant there is. REPLICATE stops at
    // 8,000 bytes unless its argument is cast to a max type. The long nvarchar repeats two
    // characters 524,288 times and adds two surrogate pairs: 1,048,580 UTF-16 units.
    return {
        {"bit 1", "CAST(1 AS bit)", "True", {}},
        {"bit 0", "CAST(0 AS bit)", "False", {}},
        {"tinyint 0", "CAST(0 AS tinyint)", "0", {}},
        {"tinyint 255", "CAST(255 AS tinyint)", "255", {}},
        {"smallint lowest", "CAST(-32768 AS smallint)", "-32768", {}},
        {"smallint highest", "CAST(32767 AS smallint)", "32767", {}},
        {"int lowest", "CAST(-2147483648 AS int)", "-2147483648", {}},
        {"int highest", "CAST(2147483647 AS int)", "2147483647", {}},
        {"bigint lowest", "CAST(-9223372036854775808 AS bigint)", "-9223372036854775808", {}},
        {"bigint highest", "CAST(9223372036854775807 AS bigint)", "9223372036854775807", {}},
        {"decimal 38 digits, scale 0",
         "CAST('-99999999999999999999999999999999999999' AS decimal(38, 0))",
         "-99999999999999999999999999999999999999",
         {}},
        {"decimal 38 digits, scale 38",
         "CAST('0.12345678901234567890123456789012345678' AS decimal(38, 38))",
         "0.12345678901234567890123456789012345678", "0,12345678901234567890123456789012345678"},
        {"numeric keeps its scale", "CAST(-0.5 AS numeric(10, 2))", "-0.50", "-0,50"},
        {"money lowest", "CAST('-922337203685477.5808' AS money)", "-922337203685477.5808",
         "-922337203685477,5808"},
        {"money highest", "CAST('922337203685477.5807' AS money)", "922337203685477.5807",
         "922337203685477,5807"},
        {"smallmoney lowest", "CAST('-214748.3648' AS smallmoney)", "-214748.3648", "-214748,3648"},
        {"smallmoney highest", "CAST('214748.3647' AS smallmoney)", "214748.3647", "214748,3647"},
        {"float highest", "CAST(1.7976931348623157e308 AS float)", "1.7976931348623157e+308",
         "1,7976931348623157E+308"},
        {"float smallest normal", "CAST(-2.2250738585072014e-308 AS float)",
         "-2.2250738585072014e-308", "-2,2250738585072014E-308"},
        {"float 0.1", "CAST(0.1 AS float)", "0.1", "0,1"},
        {"float a million, without exponent", "CAST(1000000 AS float)", "1000000", {}},
        {"float 0.0001, without exponent", "CAST(0.0001 AS float)", "0.0001", "0,0001"},
        {"float 1E+15, with exponent", "CAST(1e15 AS float)", "1e+15", "1E+15"},
        {"real highest", "CAST(3.4028235e38 AS real)", "3.4028235e+38", "3,4028235E+38"},
        {"real smallest normal", "CAST(-1.17549435e-38 AS real)", "-1.1754944e-38",
         "-1,1754944E-38"},
        {"real 3.14", "CAST(3.14 AS real)", "3.14", "3,14"},
        {"real -0.1", "CAST(-0.1 AS real)", "-0.1", "-0,1"},
        {"date first", "CAST('0001-01-01' AS date)", "1 Jan 0001", "01.01.0001"},
        {"date last", "CAST('9999-12-31' AS date)", "31 Dec 9999", "31.12.9999"},
        {"time(0)", "CAST('13:45:30' AS time(0))", "13:45:30", {}},
        {"time(1)", "CAST('13:45:30.5' AS time(1))", "13:45:30.5", "13:45:30,5"},
        {"time(7)", "CAST('23:59:59.123456' AS time(7))", "23:59:59.123456", "23:59:59,123456"},
        {"time midnight", "CAST('00:00:00' AS time)", "00:00:00", {}},
        {"datetime", "CAST('2024-02-29 13:45:30.123' AS datetime)", "29 Feb 2024 13:45:30.123",
         "29.02.2024 13:45:30,123"},
        {"datetime2(7) last", "CAST('9999-12-31 23:59:59.999999' AS datetime2(7))",
         "31 Dec 9999 23:59:59.999999", "31.12.9999 23:59:59,999999"},
        {"datetime2(0) first", "CAST('0001-01-01 00:00:00' AS datetime2(0))", "1 Jan 0001 00:00:00",
         "01.01.0001 00:00:00"},
        {"smalldatetime", "CAST('2024-02-29 13:45:00' AS smalldatetime)", "29 Feb 2024 13:45:00",
         "29.02.2024 13:45:00"},
        {"datetimeoffset -14:00", "CAST('2024-02-29 13:45:30.5 -14:00' AS datetimeoffset(7))",
         "29 Feb 2024 13:45:30.5 -14:00", "29.02.2024 13:45:30,5 -14:00"},
        {"datetimeoffset +05:30", "CAST('2024-02-29 13:45:30 +05:30' AS datetimeoffset(0))",
         "29 Feb 2024 13:45:30 +05:30", "29.02.2024 13:45:30 +05:30"},
        {"datetimeoffset +14:00", "CAST('0001-01-01 14:00:00 +14:00' AS datetimeoffset(0))",
         "1 Jan 0001 14:00:00 +14:00", "01.01.0001 14:00:00 +14:00"},
        {"char keeps its padding", "CAST('ab' AS char(5))", "ab   ", {}},
        {"nchar keeps its padding", "CAST(N'äö' AS nchar(4))", "äö  ", {}},
        {"varchar non-ASCII", "CAST('Größe' AS varchar(20))", "Größe", {}},
        {"nvarchar outside the BMP",
         "CAST(N'漢字🦀𝄞' AS nvarchar(20))",
         "漢字🦀𝄞",
         {}},
        // The test server's REPLICATE turns characters outside the BMP into "?".
        {"nvarchar(max) of 1 MB",
         "REPLICATE(CAST(N'xé' AS nvarchar(max)), 524288) + N'🦀𝄞'",
         QStringLiteral("xé").repeated(524288) + QStringLiteral("🦀𝄞"),
         {}},
        {"varbinary", "CAST(0x00FF AS varbinary(10))", "0x00FF", {}},
        {"empty varbinary", "CAST(0x AS varbinary(10))", "0x", {}},
        {"binary keeps its padding", "CAST(0xAB AS binary(3))", "0xAB0000", {}},
        {"varbinary(max) of 1 MB",
         QStringLiteral("CAST(REPLICATE(CAST('x' AS varchar(max)), %1) AS varbinary(max))")
             .arg(megabyte),
         QStringLiteral("0x") + QStringLiteral("78").repeated(megabyte),
         {}},
        {"uniqueidentifier",
         "CAST('6f9619ff-8b86-d011-b42d-00c04fc964ff' AS uniqueidentifier)",
         "6F9619FF-8B86-D011-B42D-00C04FC964FF",
         {}},
        {"xml", "CAST('<a x=\"1\">é</a>' AS xml)", "<a x=\"1\">é</a>", {}},
        // A sql_variant comes as the driver's text of the value inside, in no locale.
        {"sql_variant of int", "CAST(42 AS sql_variant)", "42", {}},
        {"sql_variant of nvarchar", "CAST(N'héllo 🦀' AS sql_variant)", "héllo 🦀", {}},
        {"sql_variant of datetime",
         "CAST(CAST('2024-02-29 13:45:30.123' AS datetime) AS sql_variant)",
         "2024-02-29 13:45:30.123",
         {}},
        {"sql_variant of NULL", "CAST(NULL AS sql_variant)", "", {}},
    };
}

// The text "max" in an entry marks it as long: nvarchar(max) and varbinary(max) are left out when
// the row is to be fetched in blocks, while xml and sql_variant take part in both runs. Of the 19
// types here, 17 remain for the blocks.
const QStringList nullTypes = {"bit",
                               "tinyint",
                               "int",
                               "bigint",
                               "decimal(38, 38)",
                               "money",
                               "float",
                               "real",
                               "date",
                               "time(7)",
                               "datetime",
                               "datetime2(7)",
                               "datetimeoffset",
                               "char(5)",
                               "nvarchar(max)",
                               "varbinary(max)",
                               "uniqueidentifier",
                               "xml",
                               "sql_variant"};

} // namespace

// Every SQL Server type as the list shows it, in the C locale and in German, whose decimal
// comma and date order differ.
class SqlServerTypesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before everything else and skips all tests when it fails, so they can
    // count on a visible form and a completed sign-in.
    void initTestCase()
    {
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        const SqlServer::Login login = SqlServer::login().value();
        const Modal::Message message =
            LoginDialog::signIn(login.server, login.database, login.user, login.password);
        // A message box during the sign-in counts as failure, and its text becomes the test's
        // failure text.
        QVERIFY2(!message.shown, qPrintable(message.text));
    }

    // Qt Test calls this after each test and each data row, failed ones too, so a German row
    // cannot change what the next test reads.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Gives every value a row per locale, so a failure names both, as in "money lowest, de_DE".
    void everyTypeReadsRight_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("text");
        for (const TypeCase& type : typeCases()) {
            QTest::addRow("%s, C", type.name) << "C" << type.expression << type.c;
            // "bit 1" has no German text, so de_DE expects "True" as well; "float 0.1" has one and
            // expects "0,1".
            QTest::addRow("%s, de_DE", type.name)
                << "de_DE" << type.expression << (type.german.isNull() ? type.c : type.german);
        }
    }
    void everyTypeReadsRight()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expression);
        QFETCH(QString, text);
        // Set before the query, so that it is in force both while the rows are fetched and when
        // the cell is read.
        QLocale::setDefault(QLocale(locale));
        // For "bit 1" the statement is SELECT CAST(1 AS bit) AS v, which must give one column v
        // and one row.
        const Modal::Message message = run(QStringLiteral("SELECT %1 AS v").arg(expression));
        QVERIFY2(!message.shown, qPrintable(message.text));
        QCOMPARE(headers(), QStringList{"v"});
        QCOMPARE(rowCount(), 1);
        const QString actual = cell(0, 0);
        // Texts here run to over two million characters, so textDifference() describes a mismatch
        // where QCOMPARE would print the values themselves.
        QVERIFY2(actual == text, qPrintable(textDifference(actual, text)));
    }

    // Through bound blocks and cell by cell: the long types make the row be read cell by cell.
    void nullOfEveryTypeLeavesItsCellEmpty_data()
    {
        QTest::addColumn<bool>("withLongTypes");
        QTest::newRow("fetched in blocks") << false;
        QTest::newRow("read cell by cell") << true;
    }
    // Puts the NULLs of all chosen types side by side in one row, so that a type which disturbs
    // its neighbours shows up too.
    void nullOfEveryTypeLeavesItsCellEmpty()
    {
        QFETCH(bool, withLongTypes);
        QStringList items;
        QStringList expected;
        for (const QString& type : nullTypes) {
            if (!withLongTypes && type.contains(QStringLiteral("max")))
                continue;
            // The number is the count of items before this one is added, so aliases run c0, c1 and
            // on without gaps even when types are skipped: uniqueidentifier is c14 in blocks and
            // c16 with the long types.
            items << QStringLiteral("CAST(NULL AS %1) AS c%2").arg(type).arg(items.size());
            // A null QString equals an empty one in the comparison, so the cell only has to have
            // no text.
            expected << QString();
        }
        // A value after all the NULLs: if one of them shifted or ended the row, the 1 would not be
        // found in the last cell.
        items << QStringLiteral("1 AS last");
        expected << QStringLiteral("1");
        const Modal::Message message = run(QStringLiteral("SELECT ") + items.join(u','));
        QVERIFY2(!message.shown, qPrintable(message.text));
        QCOMPARE(rowCount(), 1);
        QCOMPARE(line(0), expected);
    }

    // A column without a name keeps an empty header, and two columns of the same name both stay,
    // neither renamed nor merged. Their values 2 and 3 prove that each still shows its own data.
    void namesAsTheServerGivesThem()
    {
        const Modal::Message message = run(QStringLiteral("SELECT 1 + 1, 2 AS a, 3 AS a"));
        QVERIFY2(!message.shown, qPrintable(message.text));
        QCOMPARE(headers(), (QStringList{"", "a", "a"}));
        QCOMPARE(line(0), (QStringList{"2", "2", "3"}));
    }

    // SERVERPROPERTY gives a sql_variant; its version differs from server to server.
    void serverPropertyShowsTheVersion()
    {
        const Modal::Message message =
            run(QStringLiteral("SELECT SERVERPROPERTY('ProductVersion') AS version"));
        QVERIFY2(!message.shown, qPrintable(message.text));
        QCOMPARE(rowCount(), 1);
        static const QRegularExpression version(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
        QVERIFY2(version.match(cell(0, 0)).hasMatch(), qPrintable(cell(0, 0)));
    }
};

// The test class lives in a .cpp file, so the code moc generates for its Q_OBJECT is included
// below, after the class is complete.
SQLSERVER_TEST_MAIN(SqlServerTypesTest)
#include "tst_sqlserver_types.moc"
