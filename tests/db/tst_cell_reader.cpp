/*
 * Feeds hand-made buffers and length indicators to db::cellBinding and db::boundCell, so that
 * reading a fetched cell is checked without a database. Each test describes a column, takes the
 * binding chosen for it, fills a buffer of the binding's width and reads it with an indicator of
 * its own. Three outcomes are told apart: a value, an empty optional where the length is unknown,
 * and a db::Error where the length makes no sense.
 */
#include "db/CellReader.h"
#include "db/Error.h"

#include <QTest>
#include <array>

using db::Value;

namespace {

db::Column column(SQLSMALLINT sqlType, SQLULEN size)
{
    db::Column column;
    column.sqlType = sqlType;
    column.size = size;
    return column;
}

} // namespace

// What a cell fetched into a bound buffer reads as, for what drivers are meant to answer and
// for what no driver should.
class CellReaderTest : public QObject {
    Q_OBJECT

private slots:
    void oddLengthsFailTheCellAndReadNothingBeyondTheBuffer_data()
    {
        QTest::addColumn<SQLSMALLINT>("sqlType");
        QTest::addColumn<SQLLEN>("indicator");
        // The lengths are negative, yet neither of the two that ODBC gives a meaning for a fetched
        // cell: SQL_NULL_DATA (-1) and SQL_NO_TOTAL (-4).
        QTest::newRow("text, -5") << SQLSMALLINT(SQL_WVARCHAR) << SQLLEN(-5);
        QTest::newRow("text, -2") << SQLSMALLINT(SQL_WVARCHAR) << SQLLEN(-2);
        QTest::newRow("binary, -7") << SQLSMALLINT(SQL_VARBINARY) << SQLLEN(-7);
        QTest::newRow("decimal, -100") << SQLSMALLINT(SQL_DECIMAL) << SQLLEN(-100);
        QTest::newRow("time, -3") << SQLSMALLINT(SQL_TYPE_TIME) << SQLLEN(-3);
    }
    void oddLengthsFailTheCellAndReadNothingBeyondTheBuffer()
    {
        QFETCH(SQLSMALLINT, sqlType);
        QFETCH(SQLLEN, indicator);
        const db::CellBinding binding = db::cellBinding(column(sqlType, 20));
        QVERIFY(binding.width > 0);
        // Filled without a NUL, so a reader looking for a terminator would find none within the
        // buffer.
        std::vector<char> buffer(size_t(binding.width), 'a');
        bool failed = false;
        try {
            db::boundCell(binding, buffer.data(), indicator);
        } catch (const db::Error&) {
            failed = true;
        }
        QVERIFY(failed);
    }

    void cellsOfNoStatedLengthAreReadAgain()
    {
        for (const SQLSMALLINT sqlType : {SQL_WVARCHAR, SQL_VARBINARY, SQL_TYPE_TIME}) {
            const db::CellBinding binding = db::cellBinding(column(sqlType, 20));
            std::vector<char> buffer(size_t(binding.width), 'a');
            // SQL_NO_TOTAL is a proper answer from a driver that cannot say how long the data is,
            // so it gives an empty optional and no error.
            QVERIFY(!db::boundCell(binding, buffer.data(), SQL_NO_TOTAL));
        }
    }

    // ODBC's time struct has no fraction of a second, so a time comes as the driver's text.
    void aTimeKeepsItsFractionOfASecond_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<quint32>("nanoseconds");
        QTest::newRow("whole seconds") << "13:45:30" << QTime(13, 45, 30) << 0u;
        QTest::newRow("a tenth") << "13:45:30.5" << QTime(13, 45, 30) << 500'000'000u;
        QTest::newRow("microseconds") << "00:00:00.000001" << QTime(0, 0) << 1'000u;
        // The fraction counts as if padded with zeros to nine digits: .1234567 is 123,456,700 ns.
        QTest::newRow("seven digits") << "23:59:59.1234567" << QTime(23, 59, 59) << 123'456'700u;
    }
    void aTimeKeepsItsFractionOfASecond()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        QFETCH(quint32, nanoseconds);
        // A column size of 8 covers just "hh:mm:ss", but the binding must leave room for a
        // fraction: the longest text here has 16 characters, so the check below asks for at least
        // 17 units.
        const db::CellBinding binding = db::cellBinding(column(SQL_TYPE_TIME, 8));
        QCOMPARE(binding.cType, SQLSMALLINT(SQL_C_WCHAR));
        std::vector<SQLWCHAR> buffer(size_t(binding.width) / sizeof(SQLWCHAR), 0);
        QVERIFY(size_t(text.size()) < buffer.size());
        std::copy(text.utf16(), text.utf16() + text.size(), buffer.begin());
        // The indicator counts bytes, not characters: with a two-byte SQLWCHAR, "13:45:30.5" is 10
        // units and 20 bytes.
        const std::optional<Value> value =
            db::boundCell(binding, reinterpret_cast<const char*>(buffer.data()),
                          SQLLEN(text.size() * sizeof(SQLWCHAR)));
        QVERIFY(value);
        QCOMPARE(value->kind(), Value::Kind::Time);
        QCOMPARE(value->toTime(), time);
        // toTime() gives the whole second, so the fraction is looked up in the timestamp form.
        QCOMPARE(value->toTimestamp().nanoseconds, nanoseconds);
    }
};

QTEST_GUILESS_MAIN(CellReaderTest)
#include "tst_cell_reader.moc"
