/*
 * Checks that a CellStore gives back what was written, under strain: Latin-1 and UTF-16 texts,
 * cells longer than a chunk, writes out of order, rows removed, clearing, and memory that runs
 * out. Tables of Lines are written with fill() and checked with expectLines(), which also looks
 * just outside the table. Tests that clear the store or remove rows fill it again afterwards,
 * since leftovers would show up among the new rows. AddressSpaceLimit makes allocation fail for
 * the length of a block; the two tests that use it skip where no limit can be set.
 */
#include "ui/query/CellStore.h"
#include "ui/query/SystemPages.h"

#include <QFile>
#include <QTest>
#include <new>
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

// The rows of a store: a cell per entry, where a null text is a cell never written.
using Lines = QList<QStringList>;

// One call of setCell, and whether the store is expected to accept it.
struct Write {
    qint32 row;
    qint32 column;
    QString text;
    bool taken;
};
using Writes = QList<Write>;

// Longer than a chunk of the store's text, which is 1 MiB.
constexpr qsizetype chunkBytes = 1024 * 1024;
// One and a half chunks, 1,572,864 characters: even at one byte a character such a cell cannot fit
// in a single chunk, wherever it starts.
constexpr qsizetype longerThanAChunk = chunkBytes + chunkBytes / 2;

// Appends the lines behind whatever rows the store already holds, so it can be called again on the
// same store. A null text only moves on to the next column; an empty one is written. A failed
// QVERIFY returns from this helper alone, and the calling test goes on.
void fill(CellStore& store, const Lines& lines)
{
    for (const QStringList& cells : lines) {
        const qint32 row = store.addRow();
        for (qint32 column = 0; column < cells.size(); ++column) {
            if (!cells[column].isNull())
                QVERIFY(store.setCell(row, column, cells[column]));
        }
    }
}

// Compares the whole store with the lines. A null QString equals an empty one, so a skipped cell
// may be expected as either.
void expectLines(const CellStore& store, const Lines& lines)
{
    QCOMPARE(store.rowCount(), lines.size());
    for (qint32 row = 0; row < lines.size(); ++row) {
        const QStringList& cells = lines[row];
        for (qint32 column = 0; column < cells.size(); ++column) {
            // Compared by hand, so that a failure does not print a megabyte.
            const QString stored = store.cell(row, column);
            QVERIFY2(stored == cells[column],
                     qPrintable(QStringLiteral("row %1, column %2: %3 characters, not %4")
                                    .arg(row)
                                    .arg(column)
                                    .arg(stored.size())
                                    .arg(cells[column].size())));
        }
        // One column past the line's end and one before its start must read as empty, not as a
        // neighbour's text; the same goes for the rows below.
        QVERIFY(store.cell(row, qint32(cells.size())).isEmpty());
        QVERIFY(store.cell(row, -1).isEmpty());
    }
    QVERIFY(store.cell(qint32(lines.size()), 0).isEmpty());
    QVERIFY(store.cell(-1, 0).isEmpty());
}

// A sanitizer needs more address space than a limit leaves, and Windows has no such limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(_WIN32)
constexpr bool noAddressSpaceLimit = true;
#else
constexpr bool noAddressSpaceLimit = false;
#endif

#ifndef _WIN32

// The address space this process has mapped, in bytes.
rlim_t mappedBytes()
{
    // The line gives kilobytes: "VmSize:   2048 kB" loses its first seven characters, is trimmed
    // to "2048 kB", and its first word times 1024 makes 2,097,152 bytes. The result is 0 when the
    // file cannot be opened or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) * 1024;
    return 0;
}

// For as long as it lives, the process can map at most spare bytes more than it has.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t spare)
    {
        getrlimit(RLIMIT_AS, &m_before);
        // RLIMIT_AS bounds the total, not the growth, so what is mapped already is added to the
        // spare bytes. Only the soft limit is lowered: with the hard one kept, the destructor may
        // raise it again.
        const rlimit limited{mappedBytes() + spare, m_before.rlim_max};
        m_set = setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_before); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_before{};
    bool m_set = false;
};
#else
// Lets the tests below compile on Windows, where they skip before making one.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(size_t) {}
    bool isSet() const { return false; }
};
#endif

} // namespace

// Lets QTest carry a list of Write in a data column. It has to stand outside the unnamed
// namespace, because it specializes a template of Qt's.
Q_DECLARE_METATYPE(Write)

class CellStoreTest : public QObject {
    Q_OBJECT

private slots:
    void cellsReadBackAsWritten_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::newRow("ASCII") << Lines{{"1", "label 1", "2024-01-02 03:04:05", "12.50"},
                                        {"2", "label 2", "2024-01-03 00:00:00", "-0.01"}};
        QTest::newRow("Latin-1") << Lines{{"é", "ÿ", "Grüße, señor", "\u0080\u00a0\u00ff"}};
        // The lengths are passed because a NUL would otherwise end the text: three units for the
        // first cell, one for the second.
        QTest::newRow("NUL inside a text")
            << Lines{{QString::fromUtf16(u"a\0b", 3), QString::fromUtf16(u"\0", 1), "c"}};
        // U+00FF and U+0100 side by side are the last character that fits in one byte and the
        // first that does not.
        QTest::newRow("one character above U+00FF")
            << Lines{{"déjà vu", "prix 5 €", "ÿĀ", "Ā"}, {"é", "ĀĀ"}};
        QTest::newRow("outside the BMP") << Lines{{"🦀", "a🦀é", "𝄞 and ÿ"}};
        QTest::newRow("one byte and UTF-16 by turns")
            << Lines{{"x", "漢", "y", "字", "z"}, {"漢字", "é", "🦀", "e"}};
        QTest::newRow("empty text") << Lines{{"", "x", ""}, {""}, {"", ""}};
        // The last two rows hold a cell that is never written and no cells at all; both still
        // count as rows.
        QTest::newRow("cells skipped")
            << Lines{{QString(), "b", QString(), QString(), "e"}, {"a"}, {QString()}, {}};
        QTest::newRow("Latin-1 cell longer than a chunk")
            << Lines{{"a", QString(longerThanAChunk, u'é'), "b"}, {QString(3 * chunkBytes, u'y')}};
        // The one-byte cell before it starts the UTF-16 cell at an odd byte, so where it
        // crosses from one chunk into the next a character is split between them.
        QTest::newRow("UTF-16 cell longer than a chunk")
            << Lines{{"a", QStringLiteral("漢字").repeated(longerThanAChunk / 2), "b"},
                     {QStringLiteral("🦀").repeated(longerThanAChunk), "c"}};
    }
    void cellsReadBackAsWritten()
    {
        QFETCH(Lines, lines);
        CellStore store;
        fill(store, lines);
        expectLines(store, lines);
    }

    void manyRowsAcrossChunkBoundaries()
    {
        // Enough rows, cells and text for every part of the store to take several chunks; so
        // many that clearing hands them back in the background, while the store is filled again.
        constexpr qint32 rows = 200'000;
        // The texts are derived from the row number, so a cell read from the wrong row shows. Row
        // 7 holds "7", "é7" and "漢7"; row 10 has its third cell left out.
        const auto cells = [](qint32 row) {
            return QStringList{QString::number(row), QStringLiteral("é%1").arg(row),
                               row % 10 == 0 ? QString() : QStringLiteral("漢%1").arg(row)};
        };
        CellStore store;
        for (qint32 row = 0; row < rows; ++row) {
            // addRow returns the new row's index, counted from 0.
            QCOMPARE(store.addRow(), row);
            const QStringList line = cells(row);
            for (qint32 column = 0; column < line.size(); ++column) {
                if (!line[column].isNull())
                    QVERIFY(store.setCell(row, column, line[column]));
            }
        }
        QCOMPARE(store.rowCount(), rows);
        for (qint32 row = 0; row < rows; ++row) {
            const QStringList line = cells(row);
            for (qint32 column = 0; column < line.size(); ++column) {
                if (store.cell(row, column) != line[column])
                    QFAIL(qPrintable(QStringLiteral("row %1, column %2 reads %3")
                                         .arg(row)
                                         .arg(column)
                                         .arg(store.cell(row, column))));
            }
        }

        store.clear();
        QCOMPARE(store.rowCount(), 0);
        QCOMPARE(store.cell(0, 0), QString());
        // Filled straight after the clear, with no wait for a release that may still be running.
        fill(store, {{"again", "漢"}, {"é"}});
        expectLines(store, {{"again", "漢"}, {"é"}});
    }

    void writesOutOfOrderAreRefused_data()
    {
        QTest::addColumn<qint32>("rows");
        QTest::addColumn<Writes>("writes");
        QTest::addColumn<Lines>("lines");
        // The expected lines hold the accepted texts alone, so a refused write must also leave the
        // store unchanged.
        QTest::newRow("a cell written twice")
            << 1 << Writes{{0, 1, "a", true}, {0, 1, "b", false}} << Lines{{"", "a"}};
        QTest::newRow("a column left of one written")
            << 1 << Writes{{0, 2, "a", true}, {0, 1, "b", false}, {0, 0, "c", false}}
            << Lines{{"", "", "a"}};
        // A write to row 1 closes row 0 for good, even for columns of it that were never written.
        QTest::newRow("an earlier row")
            << 2 << Writes{{1, 0, "a", true}, {0, 0, "b", false}, {0, 1, "c", false}}
            << Lines{{"", ""}, {"a"}};
        // A refused write must not move the store's position: row 0 still takes its cell after the
        // attempt on row 1.
        QTest::newRow("a row not added yet")
            << 1 << Writes{{1, 0, "a", false}, {0, 0, "b", true}} << Lines{{"b"}};
        QTest::newRow("no row at all") << 0 << Writes{{0, 0, "a", false}} << Lines{};
        QTest::newRow("a negative row or column")
            << 1 << Writes{{-1, 0, "a", false}, {0, -1, "b", false}, {0, 0, "c", true}}
            << Lines{{"c"}};
        // A refused one-byte text after a wide cell must neither change that cell nor keep column
        // 2 from being written.
        QTest::newRow("after a UTF-16 cell")
            << 1 << Writes{{0, 1, "漢", true}, {0, 1, "x", false}, {0, 2, "é", true}}
            << Lines{{"", "漢", "é"}};
    }
    void writesOutOfOrderAreRefused()
    {
        QFETCH(qint32, rows);
        QFETCH(Writes, writes);
        QFETCH(Lines, lines);
        CellStore store;
        // The rows are all added before the first write, so a case can aim at an earlier row.
        for (qint32 row = 0; row < rows; ++row)
            store.addRow();
        for (const Write& write : writes)
            QCOMPARE(store.setCell(write.row, write.column, write.text), write.taken);
        expectLines(store, lines);
    }

    void aCellCutShortKeepsItsStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("maxLength");
        QTest::addColumn<QString>("expected");
        const QString megabyte(1 << 20, u'y');
        const QString wideMegabyte = QStringLiteral("漢").repeated(1 << 20);
        QTest::newRow("Latin-1 megabyte") << megabyte << qsizetype(1024) << megabyte.left(1024);
        QTest::newRow("UTF-16 megabyte")
            << wideMegabyte << qsizetype(1024) << wideMegabyte.left(1024);
        QTest::newRow("shorter than the limit") << "é€" << qsizetype(1024) << "é€";
        // The limit counts UTF-16 units, not characters: of "a🦀b", which has four, a limit of 2
        // keeps the "a" and the first half of the pair.
        QTest::newRow("limit inside a surrogate pair")
            << "a🦀b" << qsizetype(2) << QStringLiteral("a🦀b").left(2);
        QTest::newRow("nothing") << "abc" << qsizetype(0) << "";
    }
    void aCellCutShortKeepsItsStart()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, maxLength);
        QFETCH(QString, expected);
        CellStore store;
        // A cell in front, so that the long one does not start at the start of a chunk.
        QVERIFY(store.setCell(store.addRow(), 0, QStringLiteral("x")));
        QVERIFY(store.setCell(store.addRow(), 1, text));
        QCOMPARE(store.cell(1, 1, maxLength), expected);
        // The cut applies to the text returned, not to the stored cell, which still reads at full
        // length.
        QCOMPARE(store.cell(1, 1).size(), text.size());
    }

    void clearedStoreIsEmptyAndTakesNewRows()
    {
        CellStore store;
        fill(store, Lines{{"a", "漢"}, {QString(longerThanAChunk, u'b')}});
        store.clear();
        expectLines(store, Lines{});
        // With its rows gone the store refuses even cell 0, 0 until a row is added.
        QVERIFY(!store.setCell(0, 0, QStringLiteral("lost")));

        const Lines again{{"é", QString(), "🦀"}, {"c"}};
        fill(store, again);
        expectLines(store, again);
    }

    // The rows from a point on go, with their cells, and the rows added next take their place.
    void rowsRemovedFromAPointAreAsNeverAdded_data()
    {
        QTest::addColumn<qint32>("from");
        QTest::addColumn<qint32>("kept");
        QTest::newRow("from the first") << 0 << 0;
        QTest::newRow("from the one spanning chunks") << 1 << 1;
        QTest::newRow("from the last") << 2 << 2;
        QTest::newRow("past the last") << 3 << 3;
        // A negative start removes nothing, just as one past the end does, so the three rows stay.
        QTest::newRow("before the first") << -1 << 3;
    }
    void rowsRemovedFromAPointAreAsNeverAdded()
    {
        QFETCH(qint32, from);
        QFETCH(qint32, kept);
        // The middle row holds the cell longer than a chunk, so the cases cut before, at and after
        // it.
        const Lines lines{{"a", "漢"}, {QString(longerThanAChunk, u'b'), "c"}, {QString(), "d"}};
        CellStore store;
        fill(store, lines);
        store.removeRowsFrom(from);
        expectLines(store, lines.first(kept));

        const Lines next{{"é", "🦀"}, {"e"}};
        fill(store, next);
        // Removing from row 1 keeps one line, and the two new ones become rows 1 and 2.
        expectLines(store, lines.first(kept) + next);
    }

    // The memory runs out part-way through a cell that spans chunks: the cell reads as never
    // written, and the cells after it in the row read as written.
    void aCellThatCannotBeStoredLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("lost");
        QTest::newRow("Latin-1") << QString(8 * chunkBytes, u'y');
        // Half as many characters at two bytes each come to the same 8 MiB as the Latin-1 text,
        // well over the 3 MiB the test leaves free.
        QTest::newRow("UTF-16") << QString(4 * chunkBytes, u'漢');
    }
    void aCellThatCannotBeStoredLeavesNothingBehind()
    {
        QFETCH(QString, lost);
        if (noAddressSpaceLimit)
            QSKIP("no limit of the address space can be set here");
        CellStore store;
        const qint32 row = store.addRow();
        QVERIFY(store.setCell(row, 0, QStringLiteral("first")));
        bool refused = false;
        {
            // The block ends the limit before the checks below, which need memory of their own.
            const AddressSpaceLimit limit(3 * chunkBytes);
            QVERIFY(limit.isSet());
            try {
                // Column 1 is skipped and column 2 is the one lost, so both must read as empty
                // between "first" and "after".
                store.setCell(row, 2, lost);
            } catch (const std::bad_alloc&) {
                refused = true;
            }
        }
        QVERIFY(refused);
        // The lost cell must not block the row: the next column is still accepted, and so is a new
        // row.
        QVERIFY(store.setCell(row, 3, QStringLiteral("after")));
        QVERIFY(store.setCell(store.addRow(), 0, QStringLiteral("next")));
        expectLines(store, Lines{{"first", "", "", "after"}, {"next"}});
    }

    // Clearing a large store where no thread can be started releases its memory in place.
    void aClearWithoutAThreadLeavesAUsableStore()
    {
        if (noAddressSpaceLimit)
            QSKIP("no limit of the address space can be set here");
        CellStore store;
        fill(store, Lines{{QString(16 * chunkBytes, u'a'), "b"}});
        {
            // With nothing to spare, there is no room to map a new thread's stack.
            const AddressSpaceLimit limit(0);
            QVERIFY(limit.isSet());
            store.clear();
            // Checked while the limit still holds: no release may be left running in the
            // background.
            QCOMPARE(backgroundReleasesRunning(), 0);
        }
        expectLines(store, Lines{});
        const Lines again{{"c", "漢"}};
        fill(store, again);
        expectLines(store, again);
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(CellStoreTest)
#include "tst_cell_store.moc"
