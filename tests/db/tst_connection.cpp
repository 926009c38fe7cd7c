/*
 * Runs the database layer against a live PostgreSQL server through its ODBC driver: logins and
 * their refusal, the kinds of values, walking a result forward, errors, and results long enough to
 * be read in blocks. The tests share one Connection, opened before each test and closed after it
 * if still open; a test that needs another connection string closes it first, because an open
 * connection takes none. Results are compared with values computed here from the row number, and
 * failures are caught and handed back as db::Error values to compare.
 */
#include "Listener.h"
#include "TestServer.h"
#include "db/Connection.h"
#include "db/ConnectionStringValue.h"
#include "db/ValueText.h"
#include "ui/login/ConnectionString.h"

#include <QElapsedTimer>
#include <QTest>

using db::Connection;
using db::Value;

namespace {

// Runs a statement on an open connection and returns the first row's values.
std::vector<Value> firstRow(Connection& connection, const QString& statement)
{
    // The result goes away with this function, so the values are taken out before it returns.
    // Nothing checks for the end first, so the statement has to give at least one row.
    auto result = connection.Execute(statement);
    std::vector<Value> row;
    const db::Fields fields = result->Fields();
    for (qint32 i = 0; i < fields.Count(); ++i)
        row.push_back(fields.Item(i).Value());
    return row;
}

// Runs the call and returns the db::Error it threw, so that a test can check a failure in one
// expression. A call that succeeds gives number 0, which then fails the comparison with the number
// expected; exceptions of other types pass through.
template <typename Call> db::Error failureOf(Call&& call)
{
    try {
        call();
    } catch (const db::Error& error) {
        return error;
    }
    return {0, QStringLiteral("no failure")};
}

} // namespace

class ConnectionTest : public QObject {
    Q_OBJECT

    Connection connection;

private slots:
    // QTest calls this before each test function and again for each of its data rows, so a test
    // may close or break the connection without harming the next.
    void init()
    {
        connection.setConnectionString(TestServer::connectionString());
        connection.Open();
    }
    void cleanup()
    {
        // Some tests end with the connection closed, and closing it a second time would throw
        // ObjectClosed.
        if (connection.State() == 1)
            connection.Close();
    }

    void opensAndCloses()
    {
        QCOMPARE(connection.State(), 1);
        connection.Close();
        QCOMPARE(connection.State(), 0);
        // Close() keeps the connection string, so opening again needs no new one.
        connection.Open();
        QCOMPARE(connection.State(), 1);
    }

    void refusedLoginsReportTheDriversReason_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong password")
            << TestServer::connectionStringWithPassword(QStringLiteral("not it")) << "password";
        // User and password are the right ones here, so the missing database is the one thing to
        // refuse.
        QTest::newRow("wrong database")
            << QStringLiteral("DRIVER={SQL Server};SERVER=127.0.0.1;UID=%1;PWD=%2;DATABASE=nodb")
                   .arg(TestServer::user(), db::connectionStringValue(TestServer::password()))
            << "nodb";
        // IM002 is the SQLSTATE for a data source name that is not found where no driver is named
        // either.
        QTest::newRow("no string at all") << QString() << "IM002";
    }
    void refusedLoginsReportTheDriversReason()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, reason);
        // init() left the connection open, and both setConnectionString() and Open() refuse an
        // open one.
        connection.Close();
        connection.setConnectionString(connectionString);
        const db::Error error = failureOf([&] { connection.Open(); });
        QCOMPARE(connection.State(), 0);
        QVERIFY2(error.description().contains(reason) ||
                     error.description().contains(QStringLiteral("Data source name not found")),
                 qPrintable(error.description()));
        // Error texts get shown and copied about, so neither the real password nor the wrong one
        // of the first row may appear in them.
        QVERIFY(!error.description().contains(TestServer::password()));
        QVERIFY(!error.description().contains(QStringLiteral("not it")));
    }

    void aNulInAFieldIsRefusedRatherThanCuttingTheStringShort()
    {
        connection.Close();
        // Only Open() is run inside failureOf(), so building the string and setting it must both
        // go through: the refusal is expected at opening.
        connection.setConnectionString(
            connectionString(QStringLiteral("127.0.0.1"), TestServer::user() + QChar(0) + u'x',
                             TestServer::password(), TestServer::database()));
        QCOMPARE(failureOf([&] { connection.Open(); }).number(), db::InvalidArgument);
        QCOMPARE(connection.State(), 0);
    }

    void aServerThatNeverAnswersFailsWithinTheLoginTimeout()
    {
        connection.Close();
        Listener silent(Listener::Mode::Silent);
        connection.setConnectionString(
            QStringLiteral("DRIVER={SQL Server};SERVER=127.0.0.1;PORT=%1;UID=x;PWD=y;DATABASE=z")
                .arg(silent.port()));
        QElapsedTimer clock;
        clock.start();
        const db::Error error = failureOf([&] { connection.Open(); });
        // The clock covers Open() alone and the bound is 3 × 15,000 = 45,000 ms, so this tells a
        // timeout from a hang but does not measure the timeout closely.
        QVERIFY2(clock.elapsed() < 3 * 15'000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(error.number() != 0 || !error.description().isEmpty());
        QCOMPARE(connection.State(), 0);
    }

    void valuesKeepTheirKind()
    {
        const auto row = firstRow(
            connection,
            QStringLiteral("SELECT NULL::int, 42::smallint, -7::int, 9007199254740993::bigint, "
                           "12345.60::numeric(12,2), 0.5::real, -1.25e300::float8, "
                           "DATE '1999-12-31', TIME '23:59:58', "
                           "TIMESTAMP '2026-12-18 10:11:12.123456', 'Grüße 漢字 🦀'::text, "
                           "'\\x00ff10'::bytea"));
        // Guards the indexing below: a failed QCOMPARE returns from the test before a missing
        // element is read.
        QCOMPARE(row.size(), size_t(12));
        QVERIFY(row[0].isNull());
        QCOMPARE(row[1].toInteger(), 42);
        QCOMPARE(row[2].toInteger(), -7);
        // This is 2^53 + 1, the first whole number a double cannot hold; read by way of a double
        // it would come back as 9007199254740992.
        QCOMPARE(row[3].toInteger(), Q_INT64_C(9007199254740993));
        QCOMPARE(row[4].kind(), Value::Kind::Decimal);
        // The trailing zero belongs to the value's scale of 2, and a decimal that went through a
        // number type would lose it.
        QCOMPARE(row[4].toString(), QStringLiteral("12345.60"));
        QCOMPARE(row[5].toDouble(), 0.5);
        QCOMPARE(row[6].toDouble(), -1.25e300);
        QCOMPARE(row[7].toDate(), QDate(1999, 12, 31));
        QCOMPARE(row[8].toTime(), QTime(23, 59, 58));
        // Six decimals of a second, .123456, are 123,456,000 ns.
        QCOMPARE(row[9].toTimestamp(),
                 (db::Timestamp{QDate(2026, 12, 18), QTime(10, 11, 12), 123456000}));
        QCOMPARE(row[10].kind(), Value::Kind::Text);
        // The text has characters outside any one ANSI code page, and the crab is outside the BMP,
        // so it takes two UTF-16 units.
        QCOMPARE(row[10].toString(), QStringLiteral("Grüße 漢字 🦀"));
        QCOMPARE(row[11].kind(), Value::Kind::Binary);
        // The first byte is zero, so bytes handled as a C string would come back empty.
        QCOMPARE(row[11].toBytes(), QByteArray::fromHex("00ff10"));
    }

    // ODBC's own time struct has no fraction of a second; a time keeps it all the same, read
    // one at a time as well as in blocks.
    void aTimeKeepsItsFractionOfASecond()
    {
        auto result = connection.Execute(
            QStringLiteral("SELECT TIME '13:45:30.5', TIME '00:00:00.000001', TIME '23:59:59', "
                           "'13:45:30.25'::time(2) FROM generate_series(1, 3)"));
        const db::ValueText toText(QLocale::c());
        const db::Fields fields = result->Fields();
        // The three rows are alike, so a later row that is read in another way than the first must
        // still give the same text.
        for (int row = 0; row < 3; ++row, result->MoveNext()) {
            QCOMPARE(fields.Item(0).Value().toTimestamp().nanoseconds, 500'000'000u);
            QCOMPARE(toText(fields.Item(0).Value()), QStringLiteral("13:45:30.5"));
            QCOMPARE(toText(fields.Item(1).Value()), QStringLiteral("00:00:00.000001"));
            QCOMPARE(toText(fields.Item(2).Value()), QStringLiteral("23:59:59"));
            QCOMPARE(toText(fields.Item(3).Value()), QStringLiteral("13:45:30.25"));
        }
        QVERIFY(result->isEOF());
    }

    void longValuesArriveWhole()
    {
        // The text has 120,000 characters, or 200,000 bytes in UTF-8, and the binary value 140,000
        // bytes. Both repeat a short pattern, so a piece lost or doubled between two reads would
        // change the length and fail the comparison.
        const auto row =
            firstRow(connection, QStringLiteral("SELECT repeat('ab€', 40000), "
                                                "decode(repeat('00ff', 70000), 'hex')"));
        QCOMPARE(row[0].toString(), QStringLiteral("ab€").repeated(40000));
        QCOMPARE(row[1].toBytes(), QByteArray::fromHex("00ff").repeated(70000));
    }

    void rowsAreReadForwardToTheEnd()
    {
        auto result = connection.Execute(
            QStringLiteral("SELECT n, n * 2 AS twice FROM generate_series(1, 3) AS n"));
        // Taken once for the whole loop: its items read whatever row the result stands on, so it
        // need not be asked for again after MoveNext().
        const db::Fields fields = result->Fields();
        QCOMPARE(fields.Count(), 2);
        QCOMPARE(fields.Item(1).Name(), QStringLiteral("twice"));
        for (qint64 n = 1; n <= 3; ++n) {
            QVERIFY(!result->isEOF());
            QCOMPARE(fields.Item(0).Value().toInteger(), n);
            QCOMPARE(fields.Item(1).Value().toInteger(), 2 * n);
            result->MoveNext();
        }
        QVERIFY(result->isEOF());
        // At the end, moving on and reading a value are both errors; the result neither stays on
        // its last row nor gives a null.
        QCOMPARE(failureOf([&] { result->MoveNext(); }).number(), db::NoCurrentRow);
        QCOMPARE(failureOf([&] { fields.Item(0).Value(); }).number(), db::NoCurrentRow);
        result->Close();
    }

    void aResultWithoutRowsIsAtItsEndAtOnce()
    {
        auto result = connection.Execute(QStringLiteral("SELECT 1 AS one WHERE false"));
        // The columns are known even though no row came.
        QCOMPARE(result->Fields().Count(), 1);
        QVERIFY(result->isEOF());
    }

    void aStatementWithoutRowsGivesAClosedResult()
    {
        auto result = connection.Execute(QStringLiteral("CREATE TEMP TABLE t (a int)"));
        // The result is an object, not a null pointer, but each of these calls fails on it,
        // Close() included, because it was never open.
        for (const auto& read : std::initializer_list<std::function<void()>>{
                 [&] { result->Fields(); }, [&] { result->isEOF(); }, [&] { result->MoveNext(); },
                 [&] { result->Close(); }})
            QCOMPARE(failureOf(read).number(), db::ObjectClosed);
        QVERIFY(connection.Execute(QStringLiteral("INSERT INTO t VALUES (1)")) != nullptr);
        // A temporary table is seen only by the session that made it, so a count of 1 shows that
        // the INSERT ran in the same session, and ran once.
        QCOMPARE(firstRow(connection, QStringLiteral("SELECT count(*) FROM t"))[0].toInteger(), 1);
    }

    void aFailingStatementGivesTheDriversNumberAndText()
    {
        const db::Error error =
            failureOf([&] { connection.Execute(QStringLiteral("SELECT * FROM no_such_table")); });
        QVERIFY2(error.description().contains(QStringLiteral("no_such_table")),
                 qPrintable(error.description()));
        QVERIFY(error.number() != db::NoDiagnostics);
        // A failed statement leaves the connection open for the next one.
        QCOMPARE(connection.State(), 1);
    }

    void onlyTheFirstResultIsRead()
    {
        // The two statements differ in their number of columns and in their names, so a mix-up
        // shows at once. After the single row of the first, the result is at its end and does not
        // go on to the second.
        auto result = connection.Execute(QStringLiteral("SELECT 1 AS a; SELECT 2 AS b, 3 AS c"));
        QCOMPARE(result->Fields().Count(), 1);
        QCOMPARE(result->Fields().Item(0).Name(), QStringLiteral("a"));
        result->MoveNext();
        QVERIFY(result->isEOF());
    }

    void theLayersOwnFailuresHaveFixedNumbers()
    {
        // init() has opened the connection, so opening it again and giving it another string are
        // both refused.
        QCOMPARE(failureOf([&] { connection.Open(); }).number(), db::ObjectOpen);
        QCOMPARE(failureOf([&] { connection.setConnectionString(QString()); }).number(),
                 db::ObjectOpen);
        auto result = connection.Execute(QStringLiteral("SELECT 1"));
        // With one column the only valid index is 0, so 1 and -1 are the nearest ones outside on
        // either side.
        QCOMPARE(failureOf([&] { result->Fields().Item(1); }).number(), db::ItemNotFound);
        QCOMPARE(failureOf([&] { result->Fields().Item(-1); }).number(), db::ItemNotFound);
        connection.Close();
        // Closing the connection closes its results too: the object lives on, but reading it gives
        // ObjectClosed. Closing the connection twice gives that number as well, while Execute() on
        // a closed one has a number of its own.
        QCOMPARE(failureOf([&] { result->isEOF(); }).number(), db::ObjectClosed);
        QCOMPARE(failureOf([&] { connection.Close(); }).number(), db::ObjectClosed);
        QCOMPARE(failureOf([&] { connection.Execute(QStringLiteral("SELECT 1")); }).number(),
                 db::ConnectionClosed);
        // The string refused while open never replaced the one that opens.
        connection.Open();
        QCOMPARE(connection.State(), 1);
    }

    // More rows than a block holds, NULLs among them, and values longer than the size the
    // driver gives for their column, which are read again whole.
    void rowsArriveWholeAcrossBlocks()
    {
        // Puts the kind in front of the value, so that a right value of the wrong kind, such as an
        // integer arriving as text, fails the comparison. A kind with no case here gives a text
        // that no expected row contains.
        const auto describe = [](const Value& value) {
            switch (value.kind()) {
            case Value::Kind::Null:
                return QStringLiteral("null");
            case Value::Kind::Integer:
                return QStringLiteral("integer ") + QString::number(value.toInteger());
            case Value::Kind::Decimal:
                return QStringLiteral("decimal ") + value.toString();
            case Value::Kind::Text:
                return QStringLiteral("text ") + value.toString();
            case Value::Kind::Floating:
                return QStringLiteral("floating ") + QString::number(value.toDouble());
            case Value::Kind::Date:
                return QStringLiteral("date ") + value.toDate().toString(Qt::ISODate);
            case Value::Kind::Time:
                return QStringLiteral("time ") + value.toTime().toString(Qt::ISODate);
            case Value::Kind::Timestamp:
                return QStringLiteral("timestamp ") +
                       value.toTimestamp().date.toString(Qt::ISODate) + u' ' +
                       value.toTimestamp().time.toString(Qt::ISODate) + u' ' +
                       QString::number(value.toTimestamp().nanoseconds);
            case Value::Kind::Guid:
                return QStringLiteral("guid ") + value.toGuid().toString();
            default:
                return QStringLiteral("unexpected kind");
            }
        };
        constexpr qint64 rows = 2500;
        // The unusual rows come at different steps, so they fall in different places among the
        // plain ones: NULL at each seventh row, 300 characters at n = 999 and 1999, and 60 nines,
        // too many digits for a 64-bit integer, at the five multiples of 500.
        auto result = connection.Execute(
            QStringLiteral(
                "SELECT n, CASE WHEN n % 7 = 0 THEN NULL ELSE 'r' || n END::varchar(12), "
                "CASE WHEN n % 1000 = 999 THEN repeat('x', 300) ELSE 'v' || n "
                "END::varchar, (n * 1.25)::numeric(12,2), "
                "CASE WHEN n % 500 = 0 THEN repeat('9', 60) ELSE n::text END::numeric, "
                "'🦀🦀🦀'::varchar(3), TIMESTAMP '2024-01-01' + n * INTERVAL '1.5 second', "
                "DATE '2000-01-01' + n, TIME '00:00' + n * INTERVAL '1 minute', "
                "n / 4.0::float8, lpad(to_hex(n), 32, '0')::uuid "
                "FROM generate_series(1, %1) AS n")
                .arg(rows));
        const db::Fields fields = result->Fields();
        for (qint64 n = 1; n <= rows; ++n, result->MoveNext()) {
            QVERIFY(!result->isEOF());
            QStringList actual;
            for (qint32 i = 0; i < fields.Count(); ++i)
                actual << describe(fields.Item(i).Value());
            // Whole seconds of n × 1.5, rounded down; an odd n adds the half second as 500000000
            // ns below. For n = 3 that is 4 s and a half, and for n = 2500 it is 3750 s, or
            // 01:02:30, so the timestamps never leave the first day.
            const qint64 seconds = n * 3 / 2;
            // From n = 1440 the time column passes midnight, where the server and QTime both wrap:
            // 2500 minutes give 17:40:00. The GUID holds n in its last two bytes, high byte first,
            // so 2500 (0x09c4) ends in 09c4. n × 1.25 has at most two decimals, so no rounding can
            // set the two sides apart.
            const QStringList expected = {
                QStringLiteral("integer %1").arg(n),
                n % 7 == 0 ? QStringLiteral("null") : QStringLiteral("text r%1").arg(n),
                n % 1000 == 999 ? QStringLiteral("text ") + QString(300, u'x')
                                : QStringLiteral("text v%1").arg(n),
                QStringLiteral("decimal ") + QString::number(double(n) * 1.25, 'f', 2),
                QStringLiteral("decimal ") +
                    (n % 500 == 0 ? QString(60, u'9') : QString::number(n)),
                QStringLiteral("text 🦀🦀🦀"),
                QStringLiteral("timestamp 2024-01-01 ") +
                    QTime(0, 0).addSecs(int(seconds)).toString(Qt::ISODate) +
                    (n % 2 ? QStringLiteral(" 500000000") : QStringLiteral(" 0")),
                QStringLiteral("date ") + QDate(2000, 1, 1).addDays(n).toString(Qt::ISODate),
                QStringLiteral("time ") + QTime(0, 0).addSecs(int(n * 60)).toString(Qt::ISODate),
                QStringLiteral("floating ") + QString::number(double(n) / 4),
                QStringLiteral("guid ") +
                    QUuid(0, 0, 0, 0, 0, 0, 0, 0, 0, uchar(n >> 8), uchar(n)).toString(),
            };
            // Comparing the whole row at once also catches a missing or an extra column.
            QCOMPARE(actual, expected);
        }
        QVERIFY(result->isEOF());
    }

    // Rows past the first are turned into text on the reading thread, in the locale that was
    // the default when the statement ran, whatever the default is when they are taken.
    void textIsMadeInTheLocaleTheResultWasOpenedIn()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        QLocale::setDefault(german);
        auto result = connection.Execute(QStringLiteral(
            "SELECT n, n * 1.25, TIMESTAMP '2024-01-01' + n * INTERVAL '1.5 second', "
            "CASE WHEN n % 7 = 0 THEN NULL ELSE -n / 4.0::float8 END, 'ü' || n "
            "FROM generate_series(1, 2500) AS n"));
        // Changed before any text is taken, so text made with the default of that later moment
        // would have a decimal point where the German comma is expected.
        QLocale::setDefault(QLocale::c());
        const db::ValueText germanText(german);
        const db::Fields fields = result->Fields();
        QCOMPARE(fields.Item(1).Text().toString(), QStringLiteral("1,25"));
        // The text handed over must equal the one made here from the same cell's value, for
        // numbers, timestamps, the NULL at each seventh row and plain text alike.
        for (qint64 n = 1; n <= 2500; ++n, result->MoveNext())
            for (qint32 i = 0; i < fields.Count(); ++i)
                QCOMPARE(fields.Item(i).Text().toString(), germanText(fields.Item(i).Value()));
        // The loop has moved on 2500 times, so this also shows that there was no further row.
        QCOMPARE(failureOf([&] { fields.Item(0).Text(); }).number(), db::NoCurrentRow);
    }

    // Rows that come slowly, ten at a time through a server cursor, are handed over as soon as
    // the taker waits, each batch read into one the taker handed back: every row arrives whole
    // and in order, and under ThreadSanitizer both directions of every handover are checked.
    void rowsThatTrickleInArriveWholeAndInOrder()
    {
        // Reading through a cursor is asked for in the connection string, and the shared
        // connection is already open with another one, so this test opens its own.
        Connection streaming;
        streaming.setConnectionString(TestServer::connectionString() +
                                      QStringLiteral(";UseDeclareFetch=1;Fetch=10"));
        streaming.Open();
        constexpr qint64 rows = 600;
        // pg_sleep() returns void, which is the empty string as text, so the condition holds and
        // the row is kept. Each twentieth row thus costs 20 ms: 30 of the 600, at least 0.6 s in
        // all.
        auto result = streaming.Execute(
            QStringLiteral("SELECT n, 'v' || n FROM generate_series(1, %1) AS n "
                           "WHERE CASE WHEN n % 20 = 0 THEN pg_sleep(0.02)::text = '' "
                           "ELSE true END")
                .arg(rows));
        int waits = 0;
        // The callback counts into a local variable by reference, so that variable has to outlive
        // the reading of the rows.
        result->whileWaitingForRows([&] { ++waits; });
        const db::ValueText toText;
        const db::Fields fields = result->Fields();
        for (qint64 n = 1; n <= rows; ++n, result->MoveNext()) {
            QVERIFY(!result->isEOF());
            QCOMPARE(fields.Item(0).Value().toInteger(), n);
            QCOMPARE(fields.Item(0).Text().toString(), toText(fields.Item(0).Value()));
            QCOMPARE(fields.Item(1).Text().toString(), QStringLiteral("v%1").arg(n));
        }
        QVERIFY(result->isEOF());
        // Without a single wait the rows would have come as fast as they were taken, and the
        // handover this test is about would not have been tried.
        QVERIFY(waits > 0);
        result->Close();
        // cleanup() looks after the shared connection only.
        streaming.Close();
    }
};

QTEST_GUILESS_MAIN(ConnectionTest)
#include "tst_connection.moc"
