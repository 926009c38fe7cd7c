/*
 * Runs one slow statement through the window, prints its phases, waits and longest gap, and leaves
 * a one-row result in the list.
 */
#include "Trickle.h"

#include "QueryRun.h"
#include "Report.h"

#include <cstdio>

void benchTrickle(QueryRun& queryRun, const QString& what, const QString& statement)
{
    const RunFigures run = queryRun.run(statement);
    std::printf("\nA trickling server, %s: %lld rows\n", qPrintable(what), queryRun.rowCount());
    std::printf("  run                %7.3f s   to the fill %.3f, fill %.3f\n",
                seconds(run.total()), seconds(run.beforeFill), seconds(run.fill));
    printWaits(run.waits);
    std::printf("  longest gap        %7.1f ms  in the fill and in showing the list%s\n",
                milliseconds(run.longestGap), verdict(run.longestGap <= 50'000'000));
    // This replaces the rows in the list, so rowCount must be read before it.
    queryRun.run(QStringLiteral("SELECT 1"));
    std::fflush(stdout);
}
