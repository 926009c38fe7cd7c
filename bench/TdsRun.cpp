/*
 * Measures the window's million-row run against a TDS server beside two plain driver fetches and
 * isql, all on the same SELECT. The four take turns within each of five rounds, so that a slow
 * spell of the machine or server does not fall on one of them alone, and the ratios are formed
 * round by round. The table and the window's connection string have to be in place before the
 * first run. After printing, it goes on to a statement that keeps the window waiting and to one
 * whose rows arrive slowly.
 */
#include "TdsRun.h"

#include "BenchTable.h"
#include "Floor.h"
#include "Isql.h"
#include "Memory.h"
#include "QueryRun.h"
#include "Report.h"
#include "Spread.h"
#include "Trickle.h"
#include "Waits.h"

#include "app/Module1.h"
#include "db/Connection.h"
#include "db/ConnectionStringValue.h"
#include "ui/login/ConnectionString.h"

#include <cstdio>
#include <vector>

namespace {

constexpr qint64 rows = 1'000'000;
constexpr int rounds = 5;
// Limits on the medians of the per-round ratios: beside an isql time of 5 s the run may take 4 s,
// and beside 5 s for the driver alone it may take 6 s.
constexpr double mostRunPerIsql = 0.8;
constexpr double mostRunPerDriver = 1.2;

} // namespace

void benchOverTds(QueryRun& queryRun)
{
    // A missing setting ends the process here, before a connection is opened or a table made.
    const QString host = setting("TDS_HOST");
    const QString port = setting("TDS_PORT");
    const QString login = setting("TDS_LOGIN");
    const QString password = setting("TDS_PASSWORD");
    const QString database = setting("TDS_DATABASE");
    // The window signs in as a user types it; the floor and isql name FreeTDS's own keys.
    const QString windowString = connectionString(host + u',' + port, login, password, database);
    // Here the port has a key of its own instead of following the host after a comma. In a
    // connection string a bare semicolon ends a value, so each one goes through
    // connectionStringValue() first. Passing all five to one arg() call replaces the places
    // together, so a password containing %1 is not itself filled in.
    const QString driverString =
        QStringLiteral("DRIVER={SQL Server};SERVER=%1;Port=%2;TDS_Version=7.4;"
                       "ClientCharset=UTF-8;UID=%3;PWD=%4;DATABASE=%5")
            .arg(db::connectionStringValue(host), db::connectionStringValue(port),
                 db::connectionStringValue(login), db::connectionStringValue(password),
                 db::connectionStringValue(database));

    db::Connection setup;
    setup.setConnectionString(windowString);
    setup.Open();
    // Set before the first queryRun.run(), so that the window signs in to the same server and
    // database in which setup creates the table.
    Module1::cnSQL().setConnectionString(windowString);
    const QString select = BenchTable::createOverTds(setup, rows);

    // The run, the floor, the driver alone and isql take turns, round after round.
    std::vector<RunFigures> runs;
    std::vector<double> floors;
    std::vector<double> driverAlone;
    std::vector<double> isqls;
    qint64 longestGap = 0;
    for (int round = 0; round < rounds; ++round) {
        // Empties the list left by the run before and, with the hand-back of freed pages, gives
        // each round's large run a similar heap to start from.
        queryRun.run(QStringLiteral("SELECT 1"));
        releaseFreedMemory();
        const RunFigures figures = queryRun.run(select);
        // Compared before the next SELECT 1 replaces the list: a short result would make the run
        // look faster than it is.
        if (queryRun.rowCount() != rows)
            qFatal("The list shows %lld rows", queryRun.rowCount());
        runs.push_back(figures);
        longestGap = qMax(longestGap, figures.longestGap);
        // The full list is dropped and its pages handed back, so that the fetches and isql do not
        // run beside a million rows still held by the window.
        queryRun.run(QStringLiteral("SELECT 1"));
        releaseFreedMemory();
        const FloorFigures fetched = fetchFloor(driverString, select, FloorCells::Typed);
        if (fetched.rows != rows)
            qFatal("The floor fetched %lld rows", fetched.rows);
        floors.push_back(double(fetched.nanoseconds));
        // Fetched again with the cells left alone, which leaves the driver's own cost to compare
        // the run with.
        driverAlone.push_back(
            double(fetchFloor(driverString, select, FloorCells::Untouched).nanoseconds));
        isqls.push_back(double(timedIsql(driverString, select)));
    }

    // Each of the four vectors gained one value per round, so the same index means the same round
    // and ratios() compares neighbours in time.
    const std::vector<double> runTotals = totals(runs);
    const Spread perFloor = spreadOf(ratios(runTotals, floors));
    const Spread perDriver = spreadOf(ratios(runTotals, driverAlone));
    const Spread perIsql = spreadOf(ratios(runTotals, isqls));
    const double medianRun = spreadOf(runTotals).median;
    // With an odd number of rounds this is the very round whose total is medianRun, so the four
    // phases printed add up to the run time beside them.
    const RunFigures& run = medianRound(runs);
    std::printf("\nRun Query against the TDS server through FreeTDS as \"SQL Server\": the same "
                "five columns,\n%s rows, medians of %d rounds\n",
                qPrintable(grouped(rows)), rounds);
    std::printf(
        "  floor              %7.3f s   bound arrays of 1,024 rows, every cell to a QString\n",
        spreadOf(floors).median / 1e9);
    std::printf("  driver alone       %7.3f s   the same fetch in the C types the program binds, "
                "no cell touched\n",
                spreadOf(driverAlone).median / 1e9);
    std::printf("  isql               %7.3f s   unixODBC's isql through the same driver, rows "
                "to /dev/null\n",
                spreadOf(isqls).median / 1e9);
    std::printf("  run                %7.3f s   the median round: to the fill %.3f, fill %.3f, "
                "closing %.3f, first paint %.3f\n",
                medianRun / 1e9, seconds(run.beforeFill), seconds(run.fill), seconds(run.afterFill),
                seconds(run.paint));
    std::printf("  run/floor          %7.2f     %s\n", perFloor.median,
                qPrintable(spreadText(perFloor)));
    std::printf("  run/driver alone   %7.2f     %s%s\n", perDriver.median,
                qPrintable(spreadText(perDriver)), verdict(perDriver.median <= mostRunPerDriver));
    std::printf("  run/isql           %7.2f     %s%s\n", perIsql.median,
                qPrintable(spreadText(perIsql)), verdict(perIsql.median <= mostRunPerIsql));
    printWaits(run.waits);
    std::printf("  longest gap        %7.1f ms  in the fill and in showing the list%s\n",
                milliseconds(longestGap), verdict(longestGap <= 50'000'000));
    // Written out before the two slower measurements below, either of which may end the process if
    // a run fails.
    std::fflush(stdout);

    // The statement gives a single row after a sleep of five seconds on the server, so nearly all
    // of its time is spent waiting on the driver.
    benchWaits(queryRun, QStringLiteral("FreeTDS"),
               QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT pg_sleep(5) AS s) t"));

    // Each row fills a packet of its own, so that the server sends it as soon as it is made.
    benchTrickle(queryRun, QStringLiteral("a row every 0.1 s"),
                 QStringLiteral("WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 200) SELECT i, REPLICATE('x', 8000) AS pad, "
                                "(SELECT COUNT(*) FROM (SELECT pg_sleep(0.1 + 0 * n.i) AS s) t) "
                                "AS slow FROM n OPTION (MAXRECURSION 0)"));
}
