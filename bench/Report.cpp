/*
 * Turns the benchmark's nanosecond and row counts into the units and text it prints, and reads its
 * settings from the environment.
 */
#include "Report.h"

#include "ui/common/ProcessEnd.h"

#include <QLocale>
#include <cstdio>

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
    // English is fixed here, so 1000000 prints as 1,000,000 whatever locale the machine uses.
    return QLocale(QLocale::English).toString(number);
}

const char* verdict(bool met)
{
    return met ? "  (target met)" : "  (TARGET MISSED)";
}

QString setting(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    // A variable set to an empty string counts as missing, just like one not set.
    if (value.isEmpty()) {
        std::fprintf(stderr, "%s is not set: run the benchmark through scripts/bench.sh\n", name);
        endProcessNow(2);
    }
    return value;
}

void printWaits(const db::ReadAheadWaits& waits)
{
    std::printf("  read-ahead waits   %7.3f s   the window for rows, %s times; the worker for "
                "room, %.3f s, %s times\n",
                seconds(waits.takerNanoseconds), qPrintable(grouped(waits.takerWaits)),
                seconds(waits.workerNanoseconds), qPrintable(grouped(waits.workerWaits)));
}
