/*
 * Benchmarks the program's query window against barer ways of fetching the same result, and prints
 * the figures, with a verdict where a target applies. The entry point prepares the environment,
 * opens the window and hands it to one benchmark, over TDS or over PostgreSQL. For each result
 * size, one function gathers rounds of timings and memory readings, and another reduces them to
 * medians, ratios and limits. The window's runs use the connection shared through Module1, so its
 * string must be set before them, while the floor fetches are given the string directly.
 */
#include "BenchTable.h"
#include "FillCopy.h"
#include "Floor.h"
#include "LargeResult.h"
#include "LayerRead.h"
#include "LongCells.h"
#include "Memory.h"
#include "ProcessMemory.h"
#include "QueryRun.h"
#include "Report.h"
#include "Spread.h"
#include "TdsRun.h"
#include "Trickle.h"
#include "Waits.h"

#include "app/Application.h"
#include "app/Forms.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/common/ProcessEnd.h"
#include "ui/login/ConnectionString.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"

#include <QThread>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Cell counts are rows times this, so it must match the width of the table being read: a million
// rows make five million cells.
constexpr qint64 columns = 5;
constexpr int yieldCalls = 100'000;
// Every timed figure is taken once a round, its rounds alternating with the others', so that
// a spell of load on the machine falls on all of them alike.
constexpr int rounds = 5;
// The run has to beat the floor, not just match it: 1.7 s against a floor of 2.0 s is 0.85 and
// passes, 1.9 s is 0.95 and does not.
constexpr double mostRunPerFloor = 0.9;
// Here the run may take up to a fifth longer than the bare fetch.
constexpr double mostRunPerDriver = 1.2;

// The targets hold for a million rows; smaller results only show how the figures scale.
const char* verdict(bool bigResult, bool met)
{
    // The :: is needed: this two-argument function hides the global one of the same name inside
    // the namespace.
    return bigResult ? ::verdict(met) : "";
}

// Times are kept round by round and read as medians; memory, gaps and clearing are the
// largest of the rounds, as their targets are limits.
struct Figures {
    // The vectors hold nanoseconds and gain one entry a round, so the same index means the same
    // round in each of them.
    std::vector<double> floor;
    std::vector<double> floorDriverText;
    std::vector<double> driverAlone;
    std::vector<double> layerRead;
    std::vector<double> layerText;
    std::vector<RunFigures> runs;
    std::vector<double> yieldInPlace;
    // Starts at the largest value so that the first reading replaces it; the smallest of the
    // rounds is kept, as interruptions only add time.
    qint64 yieldPerCall = std::numeric_limits<qint64>::max();
    qint64 growth = 0;
    // Of the growth, under Wine, what the heap of its Unix side took in the same round.
    std::optional<qint64> hostHeapGrowth;
    qint64 textBytes = 0;
    qint64 longestGap = 0;
    // The two figures differ in what the list held before the run, the full result or a single
    // row, so their difference shows what clearing the full list costs.
    qint64 clear = 0;
    qint64 clearOneRow = 0;
    // Resident memory right after each round's full run: a leak shows as growth from one
    // repeated run to the next, once the first has set up what stays.
    std::vector<qint64> residentAfterRun;
};

// Creates the table once, then in each round times the window's run, the floor variants, the read
// through db/ and the two fill copies, all on the same SELECT. The shared connection must already
// point at the same database as the connection string passed in. A wrong row count ends the
// process, as the figures would then describe a different amount of work.
Figures measure(db::Connection& setup, QueryRun& queryRun, const QString& connection, qint64 rows)
{
    const QString select = BenchTable::create(setup, rows);
    Figures figures;
    for (int round = 0; round < rounds; ++round) {
        // The window's own run comes first: the view keeps room for as many rows as it once
        // held, so only the first round's run shows what it takes per row.
        queryRun.run(QStringLiteral("SELECT 1"));
        // Read after the small run has replaced the previous round's rows, so that the full list
        // is not already part of the baseline.
        const qint64 residentBefore = residentBytes();
        const std::optional<qint64> hostHeapBefore = wineHostHeapBytes();
        const RunFigures run = queryRun.run(select);
        const qint64 residentAfter = residentBytes();
        const std::optional<qint64> hostHeapAfter = wineHostHeapBytes();
        // The first round is taken whatever its sign; later ones only when they grew more. The
        // host heap figure is replaced along with it, so that both describe the same round.
        if (round == 0 || residentAfter - residentBefore > figures.growth) {
            figures.growth = residentAfter - residentBefore;
            if (hostHeapBefore && hostHeapAfter)
                figures.hostHeapGrowth = *hostHeapAfter - *hostHeapBefore;
        }
        figures.residentAfterRun.push_back(residentAfter);
        if (queryRun.rowCount() != rows)
            qFatal("The list shows %lld rows", queryRun.rowCount());
        figures.runs.push_back(run);
        figures.longestGap = qMax(figures.longestGap, run.longestGap);
        figures.textBytes = queryRun.textBytes();
        // Has to come before the next run, which replaces the full list that this figure is
        // measured with.
        figures.yieldPerCall = qMin(figures.yieldPerCall, queryRun.yieldNanoseconds(yieldCalls));
        // The first of these two runs clears the full list, the second only the one row that the
        // first left behind.
        figures.clear = qMax(figures.clear, queryRun.run(QStringLiteral("SELECT 1")).total());
        figures.clearOneRow =
            qMax(figures.clearOneRow, queryRun.run(QStringLiteral("SELECT 1")).total());

        // Repeated before each of the fetches and copies below, so that they all start from a like
        // state.
        releaseFreedMemory();
        const FloorFigures floor = fetchFloor(connection, select, FloorCells::Typed);
        if (floor.rows != rows)
            qFatal("The floor fetched %lld rows", floor.rows);
        figures.floor.push_back(double(floor.nanoseconds));
        releaseFreedMemory();
        const FloorFigures driver = fetchFloor(connection, select, FloorCells::Untouched);
        if (driver.rows != rows)
            qFatal("The driver alone fetched %lld rows", driver.rows);
        figures.driverAlone.push_back(double(driver.nanoseconds));
        releaseFreedMemory();
        figures.floorDriverText.push_back(
            double(fetchFloor(connection, select, FloorCells::DriverText).nanoseconds));
        releaseFreedMemory();
        const LayerFigures layer = readThroughLayer(connection, select);
        figures.layerRead.push_back(double(layer.read));
        figures.layerText.push_back(double(layer.text));

        // Both copies must start from an empty list, or the second would also be charged for the
        // rows of the first.
        queryRun.list().clearListItems();
        releaseFreedMemory();
        const qint64 withYield = timedFillCopy(connection, select, queryRun.list(), true);
        queryRun.list().clearListItems();
        releaseFreedMemory();
        const qint64 withoutYield = timedFillCopy(connection, select, queryRun.list(), false);
        // The two copies differ only in yielding, so the difference is the yield's cost: 2.10 s
        // with it and 1.95 s without give 0.15 s. Noise can make it negative in a round.
        figures.yieldInPlace.push_back(double(withYield - withoutYield));
    }
    return figures;
}

double medianSeconds(const std::vector<double>& nanoseconds)
{
    return spreadOf(nanoseconds).median / 1e9;
}

// Reduces one size's figures to a report. Ratios are formed within each round and only then
// reduced to a median, so that load which slowed a whole round largely cancels out.
void print(qint64 rows, const Figures& figures)
{
    // Any other size gets its figures printed without a verdict.
    const bool bigResult = rows == 1'000'000;
    const qint64 cells = rows * columns;
    const std::vector<double> runs = totals(figures.runs);
    const RunFigures& run = medianRound(figures.runs);
    const Spread perFloor = spreadOf(ratios(runs, figures.floor));
    const Spread perDriver = spreadOf(ratios(runs, figures.driverAlone));
    std::vector<double> runsLessYield;
    // Takes each round's own yield time from that round's run: 2.00 s less 0.15 s leaves 1.85 s to
    // compare with the floor.
    for (size_t i = 0; i < runs.size(); ++i)
        runsLessYield.push_back(runs[i] - figures.yieldInPlace[i]);
    const Spread perFloorLessYield = spreadOf(ratios(runsLessYield, figures.floor));
    // With a million rows, a growth of 90 MB and 40 MB of text leave 50 MB over five million
    // cells, which is 10 bytes a cell.
    const double beyondText = double(figures.growth - figures.textBytes) / double(cells);

    std::printf("\n%s rows, %s cells, medians of %d rounds\n", qPrintable(grouped(rows)),
                qPrintable(grouped(cells)), int(runs.size()));
    std::printf(
        "  floor              %7.3f s   bound arrays of 1,024 rows, every cell to a QString, "
        "integers and timestamps by Qt\n",
        medianSeconds(figures.floor));
    std::printf("  floor, driver text %7.3f s   the same with every cell fetched as the driver's "
                "text (%.2f of the floor)\n",
                medianSeconds(figures.floorDriverText),
                spreadOf(ratios(figures.floorDriverText, figures.floor)).median);
    std::printf("  driver alone       %7.3f s   the same fetch in the C types the program binds, "
                "no cell touched\n",
                medianSeconds(figures.driverAlone));
    std::printf("  layer              %7.3f s   read through db/ as the fill reads it, the "
                "workers making the text\n",
                medianSeconds(figures.layerRead));
    std::printf("  ValueText          %7.3f s   every cell turned into text once more, on its own: "
                "the workers' share\n",
                medianSeconds(figures.layerText));
    // The four parts come from one round, not from a median of each, so they belong together.
    std::printf("  run                %7.3f s   the median round: to the fill %.3f, fill %.3f, "
                "closing %.3f, first paint %.3f\n",
                medianSeconds(runs), seconds(run.beforeFill), seconds(run.fill),
                seconds(run.afterFill), seconds(run.paint));
    std::printf("  run/floor          %7.2f     %s%s\n", perFloor.median,
                qPrintable(spreadText(perFloor)),
                verdict(bigResult, perFloor.median <= mostRunPerFloor));
    std::printf("  run/driver alone   %7.2f     %s%s\n", perDriver.median,
                qPrintable(spreadText(perDriver)),
                verdict(bigResult, perDriver.median <= mostRunPerDriver));
    printWaits(run.waits);
    std::printf("  yield              %7.3f s   in place: a copy of the fill with and without it\n",
                medianSeconds(figures.yieldInPlace));
    std::printf("  one yield          %7.2f us  processEvents alone, the list full and hidden\n",
                double(figures.yieldPerCall) / 1e3);
    std::printf("  run/floor - yield  %7.2f     the ratio with the yield's time taken out %s\n",
                perFloorLessYield.median, qPrintable(spreadText(perFloorLessYield)));
    const double perCell = double(figures.growth) / double(cells);
    std::printf("  memory per cell    %7.1f B   resident growth %.1f MB%s\n", perCell,
                double(figures.growth) / 1e6, verdict(bigResult, perCell <= 20));
    std::printf("  beyond the text    %7.1f B   per cell, over %.1f MB of UTF-16 text%s\n",
                beyondText, double(figures.textBytes) / 1e6, verdict(bigResult, beyondText <= 32));
    // Set only when the heap could be read both before and after a run; otherwise these two lines
    // are left out.
    if (figures.hostHeapGrowth) {
        const qint64 hostHeap = *figures.hostHeapGrowth;
        std::printf(
            "  Wine's host heap   %7.1f B   per cell, %.1f MB: the heap of Wine's Unix side, "
            "where psqlODBC frees its copy of the result\n",
            double(hostHeap) / double(cells), double(hostHeap) / 1e6);
        std::printf("  memory, the rest   %7.1f B   per cell, Wine's host heap left out\n",
                    double(figures.growth - hostHeap) / double(cells));
    }
    // The limit is in nanoseconds, 50 ms, and the figure is the worst of the rounds, so one slow
    // round is enough to miss it.
    std::printf("  longest gap        %7.1f ms  in the fill and in showing the list%s\n",
                milliseconds(figures.longestGap),
                verdict(bigResult, figures.longestGap <= 50'000'000));
    std::printf("  clearing           %7.1f ms  the next run, SELECT 1, after the full list "
                "(%.1f ms after a one-row list)%s\n",
                milliseconds(figures.clear), milliseconds(figures.clearOneRow),
                verdict(bigResult, figures.clear <= 100'000'000));
    const auto& after = figures.residentAfterRun;
    // Needs at least two rounds. The first run is passed over because it sets up memory that
    // stays; with five rounds, a leak of 3 MB a run would show as +9 MB, from the three runs after
    // the second.
    const qint64 repeatGrowth = after.back() - after[1];
    std::printf("  repeated run       %+7.1f MB  resident after the last full run less after the "
                "second (%d runs)\n",
                double(repeatGrowth) / 1e6, int(after.size()));
    // Brings each size's report out as soon as it is done, so that a later qFatal, which aborts,
    // cannot lose it.
    std::fflush(stdout);
}

// Runs the PostgreSQL benchmarks in turn, changing the shared connection's string between them.
// The setup connection is separate and keeps the plain string throughout.
void benchOverPostgres(QueryRun& queryRun, bool millionOnly)
{
    const QString connection =
        connectionString(QStringLiteral("127.0.0.1"), setting("SARVELO_TEST_PGUSER"),
                         setting("SARVELO_TEST_PGPASSWORD"), setting("SARVELO_TEST_PGDATABASE"));
    db::Connection setup;
    setup.setConnectionString(connection);
    setup.Open();
    Module1::cnSQL().setConnectionString(connection);

    std::printf("Run Query against PostgreSQL through psqlODBC as \"SQL Server\": five "
                "columns\n(integer, varchar(20), timestamp, numeric(12,2), integer with 10 %% "
                "NULL), on %d cores\n",
                QThread::idealThreadCount());
    // The million rows are measured without the long cells, the waits, the trickle and the other
    // sizes.
    if (millionOnly) {
        print(1'000'000, measure(setup, queryRun, connection, 1'000'000));
        return;
    }
    benchLongCells(queryRun, connection);
    // psqlODBC runs its ConnSettings as part of the sign-in.
    benchWaits(queryRun, QStringLiteral("psqlODBC"),
               QStringLiteral("SELECT COUNT(*) AS n FROM pg_sleep(5)"),
               connection + QStringLiteral(";ConnSettings=SELECT pg_sleep(5)"));
    Module1::cnSQL().setConnectionString(connection);
    // Without a cursor psqlODBC would collect the whole result before giving its first row, and
    // nothing would trickle. Ten rows a fetch at 0.1 s each make a pause of about a second, and
    // the 200 rows take about 20 s.
    Module1::cnSQL().setConnectionString(connection +
                                         QStringLiteral(";UseDeclareFetch=1;Fetch=10"));
    benchTrickle(queryRun,
                 QStringLiteral("a row every 0.1 s, psqlODBC reading through a server cursor"),
                 QStringLiteral("SELECT pg_sleep(0.1)::text || 'x' AS t "
                                "FROM generate_series(1, 200)"));
    // The measured runs must not inherit the server cursor, which would slow them and leave the
    // floor fetches, given the plain string, as no fair comparison.
    Module1::cnSQL().setConnectionString(connection);

    // Filled by the last pass of the loop and needed after it, as the base that the
    // ten-million-row result is compared with.
    Figures million;
    for (const qint64 rows : {10'000, 100'000, 1'000'000}) {
        const Figures figures = measure(setup, queryRun, connection, rows);
        print(rows, figures);
        if (rows == 1'000'000)
            million = figures;
    }
    benchLargeResult(
        setup, queryRun, connection, 10'000'000,
        {spreadOf(totals(million.runs)).median, million.growth, spreadOf(million.floor).median});
}

} // namespace

// With --tds it reads from the TDS server through FreeTDS instead, in a process of its own, as
// unixODBC reads its driver registrations once per process. With --million it runs the
// million-row result alone, as under Wine, where the whole benchmark would take too long.
// Under Wine the ODBC configuration set here does not reach unixODBC: the caller sets it.
int main(int argc, char** argv)
{
    // Only the first argument is looked at, so the two options cannot be combined; anything else
    // runs the whole PostgreSQL benchmark.
    const bool overTds = argc > 1 && qstrcmp(argv[1], "--tds") == 0;
    const bool millionOnly = argc > 1 && qstrcmp(argv[1], "--million") == 0;
    const QByteArray odbcDir = overTds ? SARVELO_BENCH_TDS_ODBC_DIR : SARVELO_BENCH_ODBC_DIR;
    // Must be set before the application object exists, as Qt chooses its platform plugin then;
    // offscreen lets the window run without a display. The ODBC variables must likewise be in
    // place before the first connection.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ODBCSYSINI", odbcDir);
    qputenv("ODBCINI", odbcDir + "/odbc.ini");
    Application application(argc, argv);
    try {
        MainForm& form = Forms::mainForm();
        form.show();
        QueryRun queryRun(form);
        if (overTds)
            benchOverTds(queryRun);
        else
            benchOverPostgres(queryRun, millionOnly);
    } catch (const db::Error& error) {
        // A database error in any benchmark ends the whole run with a failure status; reports
        // already flushed remain.
        std::fprintf(stderr, "%s\n", error.what());
        endProcessNow(EXIT_FAILURE);
    }
    endProcessNow(EXIT_SUCCESS);
}
