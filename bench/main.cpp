#include "BenchTable.h"
#include "Floor.h"
#include "Memory.h"
#include "QueryRun.h"

#include "app/Application.h"
#include "app/Forms.h"
#include "app/Module1.h"
#include "app/ProcessEnd.h"
#include "db/Connection.h"
#include "ui/login/ConnectionString.h"
#include "ui/query/MainForm.h"

#include <QLocale>
#include <QThread>
#include <cstdio>

namespace {

constexpr qint64 columns = 5;
constexpr int yieldCalls = 100'000;

QString setting(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        std::fprintf(stderr, "%s is not set: run the benchmark through scripts/bench.sh\n", name);
        endProcessNow(2);
    }
    return value;
}

double seconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e9;
}

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

QString grouped(qint64 number)
{
    return QLocale(QLocale::English).toString(number);
}

// The targets hold for a million rows; smaller results only show how the figures scale.
const char* verdict(bool bigResult, bool met)
{
    if (!bigResult)
        return "";
    return met ? "  (target met)" : "  (TARGET MISSED)";
}

void measure(db::Connection& setup, QueryRun& queryRun, const QString& connection, qint64 rows)
{
    const bool bigResult = rows == 1'000'000;
    const qint64 cells = rows * columns;
    std::printf("\n%s rows, %s cells\n", qPrintable(grouped(rows)), qPrintable(grouped(cells)));
    const QString select = BenchTable::create(setup, rows);

    const FloorFigures floor = fetchFloor(connection, select);
    if (floor.rows != rows)
        qFatal("The floor fetched %lld rows", floor.rows);

    queryRun.run(QStringLiteral("SELECT 1"));
    const qint64 residentBefore = residentBytes();
    const RunFigures run = queryRun.run(select);
    const qint64 growth = residentBytes() - residentBefore;
    if (queryRun.rowCount() != rows)
        qFatal("The list shows %lld rows", queryRun.rowCount());
    const qint64 textBytes = queryRun.textBytes();
    const qint64 yield = queryRun.yieldNanoseconds(yieldCalls) * rows;
    const RunFigures clear = queryRun.run(QStringLiteral("SELECT 1"));
    const RunFigures clearEmpty = queryRun.run(QStringLiteral("SELECT 1"));

    const double ratio = double(run.total()) / double(floor.nanoseconds);
    const double ratioWithoutYield = double(run.total() - yield) / double(floor.nanoseconds);
    const double beyondText = double(growth - textBytes) / double(cells);
    std::printf(
        "  floor              %7.3f s   bound arrays of 1,024 rows, every cell to a QString\n",
        seconds(floor.nanoseconds));
    std::printf("  run                %7.3f s   to the fill %.3f, fill %.3f, closing %.3f, "
                "first paint %.3f\n",
                seconds(run.total()), seconds(run.beforeFill), seconds(run.fill),
                seconds(run.afterFill), seconds(run.paint));
    std::printf("  run/floor          %7.2f%s\n", ratio, verdict(bigResult, ratio <= 1.5));
    std::printf(
        "  yield              %7.3f s   %s calls of processEvents at %.2f us, one per row\n",
        seconds(yield), qPrintable(grouped(rows)), double(yield) / double(rows) / 1e3);
    std::printf("  run/floor - yield  %7.2f     the ratio with the yield's time taken out\n",
                ratioWithoutYield);
    std::printf("  memory per cell    %7.1f B   resident growth %.1f MB\n",
                double(growth) / double(cells), double(growth) / 1e6);
    std::printf("  beyond the text    %7.1f B   per cell, over %.1f MB of UTF-16 text%s\n",
                beyondText, double(textBytes) / 1e6, verdict(bigResult, beyondText <= 32));
    std::printf("  longest gap        %7.1f ms  between two event-loop iterations in the fill%s\n",
                milliseconds(run.longestGapInFill),
                verdict(bigResult, run.longestGapInFill <= 50'000'000));
    std::printf("  clearing           %7.1f ms  the next run, SELECT 1, after the full list "
                "(%.1f ms after a one-row list)%s\n",
                milliseconds(clear.total()), milliseconds(clearEmpty.total()),
                verdict(bigResult, clear.total() <= 100'000'000));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ODBCSYSINI", SARVELO_BENCH_ODBC_DIR);
    qputenv("ODBCINI", SARVELO_BENCH_ODBC_DIR "/odbc.ini");
    Application application(argc, argv);

    const QString connection =
        connectionString(QStringLiteral("127.0.0.1"), setting("SARVELO_TEST_PGUSER"),
                         setting("SARVELO_TEST_PGPASSWORD"), setting("SARVELO_TEST_PGDATABASE"));
    try {
        db::Connection setup;
        setup.setConnectionString(connection);
        setup.Open();
        Module1::cnSQL().setConnectionString(connection);
        MainForm& form = Forms::mainForm();
        form.show();
        QueryRun queryRun(form);

        std::printf("Run Query against PostgreSQL through psqlODBC as \"SQL Server\": five "
                    "columns\n(integer, varchar(20), timestamp, numeric(12,2), integer with 10 %% "
                    "NULL), on %d cores\n",
                    QThread::idealThreadCount());
        for (const qint64 rows : {10'000, 100'000, 1'000'000})
            measure(setup, queryRun, connection, rows);
    } catch (const db::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        endProcessNow(EXIT_FAILURE);
    }
    endProcessNow(EXIT_SUCCESS);
}
