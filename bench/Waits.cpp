/*
 * Runs a query that the server holds back and, if given a connection string for it, a sign-in held
 * the same way, and prints for each the longest gap in the window's responses.
 */
#include "Waits.h"

#include "QueryRun.h"
#include "Report.h"

#include "app/Module1.h"
#include "db/Connection.h"

#include <cstdio>

namespace {

constexpr qint64 mostGap = 50'000'000;

void printHeld(const char* what, const RunFigures& run)
{
    std::printf("  %-18s %7.1f ms  longest gap while the window waited %.3f s on the driver%s\n",
                what, milliseconds(run.longestWaitGap), seconds(run.beforeFill + run.afterFill),
                verdict(run.longestWaitGap <= mostGap));
}

} // namespace

void benchWaits(QueryRun& queryRun, const QString& what, const QString& heldStatement,
                const QString& heldSignIn)
{
    std::printf("\nWaits on the driver, %s\n", qPrintable(what));
    printHeld("statement held 5 s", queryRun.run(heldStatement));
    if (!heldSignIn.isEmpty()) {
        // The shared connection keeps this string afterwards, so a caller with more queries to run
        // must set its own again.
        Module1::cnSQL().setConnectionString(heldSignIn);
        printHeld("sign-in held 5 s", queryRun.run(QStringLiteral("SELECT 1")));
    }
    std::fflush(stdout);
}
