/*
 * Runs selects of long text cells in the query window, once for each way of reading through the
 * driver, and compares peak with kept memory. Both are differences from a sample taken while the
 * list holds a single row. The reading mode is set on the process's shared connection and put back
 * at the end.
 */
#include "LongCells.h"

#include "Memory.h"
#include "QueryRun.h"
#include "Report.h"

#include "app/Module1.h"
#include "db/Connection.h"

#include <cstdio>

namespace {

// If the list keeps 600 MB, the peak may reach 1.25 times 600 plus 64, or 814 MB. The fixed part
// keeps small results from failing on overhead unrelated to their size.
constexpr double mostPeakOverKept = 1.25;
constexpr qint64 mostPeakBeyond = 64'000'000;

struct LongCellCase {
    qint64 rows;
    qint64 characters;
};

} // namespace

void benchLongCells(QueryRun& queryRun, const QString& connection)
{
    std::printf("\nLong cells as varchar: peak resident memory during the run against what the "
                "list keeps after it;\ntarget: peak at most %.2f times the kept + %.0f MB\n",
                mostPeakOverKept, double(mostPeakBeyond) / 1e6);
    const QString serverCursor = QStringLiteral(";UseDeclareFetch=1;Fetch=10");
    for (const QString& reading : {QString(), serverCursor}) {
        Module1::cnSQL().setConnectionString(connection + reading);
        std::printf("  %s\n", reading.isEmpty() ? "psqlODBC holding the whole result"
                                                : "psqlODBC reading through a server cursor, "
                                                  "10 rows at a time");
        // Few huge cells, 300 million characters in all, then many shorter ones, 100 million in
        // all.
        for (const LongCellCase& cells :
             {LongCellCase{300, 1'000'000}, LongCellCase{100'000, 1'000}}) {
            // Drops the previous case's list, which would otherwise count as memory in use before
            // this one.
            queryRun.run(QStringLiteral("SELECT 1"));
            const qint64 before = residentBytes();
            // Follows the sample, which has handed freed pages back, so the peak starts from that
            // lower level.
            resetPeakResident();
            const RunFigures run = queryRun.run(
                QStringLiteral("SELECT repeat('x', %1)::varchar AS v FROM generate_series(1, %2)")
                    .arg(cells.characters)
                    .arg(cells.rows));
            const qint64 peak = peakResidentBytes() - before;
            const qint64 kept = residentBytes() - before;
            if (queryRun.rowCount() != cells.rows)
                qFatal("The list shows %lld rows", queryRun.rowCount());
            std::printf("  %7s x %9s characters: peak %7.1f MB, kept %7.1f MB, run %.3f s%s\n",
                        qPrintable(grouped(cells.rows)), qPrintable(grouped(cells.characters)),
                        double(peak) / 1e6, double(kept) / 1e6, seconds(run.total()),
                        verdict(double(peak) <= mostPeakOverKept * double(kept) + mostPeakBeyond));
        }
    }
    // Releases the last large list before the normal connection string returns.
    queryRun.run(QStringLiteral("SELECT 1"));
    Module1::cnSQL().setConnectionString(connection);
    std::fflush(stdout);
}
