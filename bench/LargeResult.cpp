/*
 * Runs one large SELECT in the query window for three rounds and judges its time, memory and
 * responsiveness against fixed limits and the million-row figures passed in. Each round times the
 * large run, then SELECT 1 as the run that clears the full list, then two fetches without the
 * window, one reading the cells and one leaving them untouched. Resident memory is read around the
 * first round. The loop collects the measurements; spreads, ratios and verdicts are worked out and
 * printed after it.
 */
#include "LargeResult.h"

#include "BenchTable.h"
#include "Floor.h"
#include "Memory.h"
#include "QueryRun.h"
#include "Report.h"
#include "Spread.h"

#include <cstdio>
#include <vector>

namespace {

// Multiplied by the row count to get the cells, so it has to match the columns of BenchTable's
// SELECT or the memory per cell comes out wrong.
constexpr qint64 columns = 5;
constexpr int rounds = 3;
// Limits both time and memory growth as multiples of the million-row figures: for ten million
// rows, 10.5 would allow 5% above linear growth.
constexpr double mostScale = 10.5;
constexpr double mostRunPerFloor = 0.9;
constexpr double mostBytesPerCell = 20;
// This limit and the next are in nanoseconds, 50 ms and 100 ms; mostLeftBehind is in bytes, 100
// MB.
constexpr qint64 mostGap = 50'000'000;
constexpr qint64 mostClearing = 100'000'000;
constexpr qint64 mostLeftBehind = 100'000'000;

} // namespace

void benchLargeResult(db::Connection& setup, QueryRun& queryRun, const QString& connection,
                      qint64 rows, const MillionRowFigures& million)
{
    const QString select = BenchTable::create(setup, rows);
    // A small run comes before the first memory readings, so that what the window allocates once
    // for any run is not counted as growth of the large one.
    queryRun.run(QStringLiteral("SELECT 1"));
    // The as-is figure has to be read first: residentBytes() hands freed pages back, which would
    // lower it. The two later pairs of readings keep the same order.
    const qint64 asIsBefore = residentBytesAsIs();
    const qint64 before = residentBytes();
    qint64 asIsAfter = 0;
    qint64 after = 0;
    qint64 asIsAfterSmall = 0;
    qint64 afterSmall = 0;
    std::vector<RunFigures> runs;
    std::vector<double> floors;
    std::vector<double> driverAlone;
    qint64 longestGap = 0;
    qint64 longestWaitGap = 0;
    RunFigures clear;
    // Memory is that of the first round, the only one to start from what a small run leaves;
    // times are the medians of the rounds, as for a million rows; gaps and clearing the largest.
    for (int round = 0; round < rounds; ++round) {
        const RunFigures thisRun = queryRun.run(select);
        if (round == 0) {
            asIsAfter = residentBytesAsIs();
            after = residentBytes();
        }
        // Checked while the large result is still in the list, as the next run replaces it.
        if (queryRun.rowCount() != rows)
            qFatal("The list shows %lld rows", queryRun.rowCount());
        // This run has next to nothing to fetch, so its time is mainly that of dropping the full
        // list. The slowest one is kept whole, so that the phases printed later belong to a single
        // run and add up to its total.
        const RunFigures clearing = queryRun.run(QStringLiteral("SELECT 1"));
        if (clearing.total() > clear.total())
            clear = clearing;
        if (round == 0) {
            asIsAfterSmall = residentBytesAsIs();
            afterSmall = residentBytes();
        }
        runs.push_back(thisRun);
        longestGap = qMax(longestGap, thisRun.longestGap);
        longestWaitGap = qMax(longestWaitGap, thisRun.longestWaitGap);
        // The floor reads on this thread: what it freed is handed back before the next step,
        // and before the next round's run, whose window would otherwise sort it in its first
        // allocations.
        releaseFreedMemory();
        floors.push_back(double(fetchFloor(connection, select, FloorCells::Typed).nanoseconds));
        releaseFreedMemory();
        driverAlone.push_back(
            double(fetchFloor(connection, select, FloorCells::Untouched).nanoseconds));
        releaseFreedMemory();
    }

    // Both readings follow a hand-back of freed pages, so the difference is memory still in use
    // with the list full.
    const qint64 growth = after - before;
    const std::vector<double> runTotals = totals(runs);
    std::vector<double> scales;
    // The million-row rounds are not paired with these, so each total is divided by the same
    // median; million.run therefore has to be a measured, non-zero time.
    for (const double total : runTotals)
        scales.push_back(total / million.run);
    const Spread runScale = spreadOf(scales);
    const Spread runPerFloor = spreadOf(ratios(runTotals, floors));
    const Spread runPerDriver = spreadOf(ratios(runTotals, driverAlone));
    const double medianRun = spreadOf(runTotals).median;
    // A reference into runs, which must stay unchanged while it is used. With three rounds this is
    // the round whose total is medianRun, so its phases add up to the time printed beside them.
    const RunFigures& run = medianRound(runs);
    const double floor = spreadOf(floors).median;
    // Ten million rows of 5 columns are 50 million cells; a growth of 900 MB would then be 18
    // bytes a cell, within the limit of 20.
    const double perCell = double(growth) / double(rows * columns);
    const double memoryScale = double(growth) / double(million.growth);
    // Taken from the as-is readings, so freed pages that the heap still keeps count too. It is
    // negative if the process ends up smaller than it began, hence the signed format below.
    const qint64 leftBehind = asIsAfterSmall - asIsBefore;
    std::printf("\n%s rows, %s cells, medians of %d rounds\n", qPrintable(grouped(rows)),
                qPrintable(grouped(rows * columns)), rounds);
    std::printf("  run                %7.3f s   the median round: to the fill %.3f, fill %.3f, "
                "closing %.3f, first paint %.3f\n",
                medianRun / 1e9, seconds(run.beforeFill), seconds(run.fill), seconds(run.afterFill),
                seconds(run.paint));
    // How the driver and the machine themselves scale, to set the run's scaling against: the
    // driver's own cost grows faster than the rows, so the run is set against the floor of the
    // same rows as well.
    std::printf("  floor              %7.3f s   %.2f times the 1M floor\n", floor / 1e9,
                floor / million.floor);
    std::printf("  driver alone       %7.3f s\n", spreadOf(driverAlone).median / 1e9);
    std::printf("  run/floor          %7.2f     over the same rows %s%s\n", runPerFloor.median,
                qPrintable(spreadText(runPerFloor)),
                verdict(runPerFloor.median <= mostRunPerFloor));
    std::printf("  run/driver alone   %7.2f     %s\n", runPerDriver.median,
                qPrintable(spreadText(runPerDriver)));
    std::printf("  run / 1M run       %7.2f     each round against the 1M median %s%s\n",
                runScale.median, qPrintable(spreadText(runScale)),
                verdict(runScale.median <= mostScale));
    printWaits(run.waits);
    std::printf("  memory per cell    %7.1f B   resident growth %.1f MB%s\n", perCell,
                double(growth) / 1e6, verdict(perCell <= mostBytesPerCell));
    std::printf("  growth / 1M growth %7.2f%s\n", memoryScale, verdict(memoryScale <= mostScale));
    std::printf("  longest gap        %7.1f ms  in the fill and in showing the list%s\n",
                milliseconds(longestGap), verdict(longestGap <= mostGap));
    std::printf("  longest wait gap   %7.1f ms  while the driver executes and closes the "
                "statement%s\n",
                milliseconds(longestWaitGap), verdict(longestWaitGap <= mostGap));
    std::printf(
        "  clearing           %7.1f ms  the next run, SELECT 1, after the full list: to the fill "
        "%.1f, fill %.1f, closing %.1f, paint %.1f%s\n",
        milliseconds(clear.total()), milliseconds(clear.beforeFill), milliseconds(clear.fill),
        milliseconds(clear.afterFill), milliseconds(clear.paint),
        verdict(clear.total() <= mostClearing));
    std::printf("  resident, as is    %7.1f MB  before the first large run; %.1f MB after it; "
                "%.1f MB after the small run that clears it\n",
                double(asIsBefore) / 1e6, double(asIsAfter) / 1e6, double(asIsAfterSmall) / 1e6);
    std::printf("  left behind        %+7.1f MB  after the small run less before the large one%s\n",
                double(leftBehind) / 1e6, verdict(leftBehind <= mostLeftBehind));
    std::printf("  ... freed handed back %+4.1f MB  the same once freed heap pages are handed "
                "back\n",
                double(afterSmall - before) / 1e6);
    // Redirected output is buffered, so it is written out here, before a failure in a later
    // section can end the process.
    std::fflush(stdout);
}
