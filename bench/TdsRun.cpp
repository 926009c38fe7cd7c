#include "TdsRun.h"

#include "BenchTable.h"
#include "Floor.h"
#include "Isql.h"
#include "Memory.h"
#include "QueryRun.h"
#include "Report.h"
#include "Trickle.h"
#include "Waits.h"

#include "app/Module1.h"
#include "db/Connection.h"
#include "db/ConnectionStringValue.h"
#include "ui/login/ConnectionString.h"

#include <cstdio>
#include <limits>

namespace {

constexpr qint64 rows = 1'000'000;
constexpr int rounds = 3;

} // namespace

void benchOverTds(QueryRun& queryRun)
{
    const QString host = setting("TDS_HOST");
    const QString port = setting("TDS_PORT");
    const QString login = setting("TDS_LOGIN");
    const QString password = setting("TDS_PASSWORD");
    const QString database = setting("TDS_DATABASE");
    // The window signs in as a user types it; the floor and isql name FreeTDS's own keys.
    const QString windowString = connectionString(host + u',' + port, login, password, database);
    const QString driverString =
        QStringLiteral("DRIVER={SQL Server};SERVER=%1;Port=%2;TDS_Version=7.4;"
                       "ClientCharset=UTF-8;UID=%3;PWD=%4;DATABASE=%5")
            .arg(db::connectionStringValue(host), db::connectionStringValue(port),
                 db::connectionStringValue(login), db::connectionStringValue(password),
                 db::connectionStringValue(database));

    db::Connection setup;
    setup.setConnectionString(windowString);
    setup.Open();
    Module1::cnSQL().setConnectionString(windowString);
    const QString select = BenchTable::createOverTds(setup, rows);

    RunFigures run;
    qint64 floor = std::numeric_limits<qint64>::max();
    qint64 isql = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        queryRun.run(QStringLiteral("SELECT 1"));
        releaseFreedMemory();
        const RunFigures figures = queryRun.run(select);
        if (queryRun.rowCount() != rows)
            qFatal("The list shows %lld rows", queryRun.rowCount());
        if (round == 0 || figures.total() < run.total())
            run = figures;
        queryRun.run(QStringLiteral("SELECT 1"));
        releaseFreedMemory();
        const FloorFigures fetched = fetchFloor(driverString, select, FloorCells::Typed);
        if (fetched.rows != rows)
            qFatal("The floor fetched %lld rows", fetched.rows);
        floor = qMin(floor, fetched.nanoseconds);
        isql = qMin(isql, timedIsql(driverString, select));
    }

    const double overIsql = double(run.total()) / double(isql);
    std::printf("\nRun Query against the TDS server through FreeTDS as \"SQL Server\": the same "
                "five columns,\n%s rows, shortest of %d rounds\n",
                qPrintable(grouped(rows)), rounds);
    std::printf(
        "  floor              %7.3f s   bound arrays of 1,024 rows, every cell to a QString\n",
        seconds(floor));
    std::printf("  isql               %7.3f s   unixODBC's isql through the same driver, rows "
                "to /dev/null\n",
                seconds(isql));
    std::printf("  run                %7.3f s   to the fill %.3f, fill %.3f, closing %.3f, "
                "first paint %.3f\n",
                seconds(run.total()), seconds(run.beforeFill), seconds(run.fill),
                seconds(run.afterFill), seconds(run.paint));
    std::printf("  run/floor          %7.2f\n", double(run.total()) / double(floor));
    std::printf("  run/isql           %7.2f%s\n", overIsql, verdict(overIsql <= 0.8));
    printWaits(run.waits);
    std::printf("  longest gap        %7.1f ms  in the fill and in showing the list%s\n",
                milliseconds(run.longestGap), verdict(run.longestGap <= 50'000'000));
    std::fflush(stdout);

    benchWaits(queryRun, QStringLiteral("FreeTDS"),
               QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT pg_sleep(5) AS s) t"));

    // Each row fills a packet of its own, so that the server sends it as soon as it is made.
    benchTrickle(queryRun, QStringLiteral("a row every 0.1 s"),
                 QStringLiteral("WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 200) SELECT i, REPLICATE('x', 8000) AS pad, "
                                "(SELECT COUNT(*) FROM (SELECT pg_sleep(0.1 + 0 * n.i) AS s) t) "
                                "AS slow FROM n OPTION (MAXRECURSION 0)"));
}
