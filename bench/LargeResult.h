#pragma once

#include <QString>

namespace db {
class Connection;
}
class QueryRun;

// What the window's run of a million rows took, to set the largest result against: the
// medians of its rounds' run and floor, and its memory growth.
struct MillionRowFigures {
    double run = 0;
    qint64 growth = 0;
    double floor = 0;
};

// The largest result, run in the window in rounds as a million rows are: its time and memory
// against the million-row figures, and the resident memory a small run after the first round
// leaves, against that before it.
void benchLargeResult(db::Connection& setup, QueryRun& queryRun, const QString& connection,
                      qint64 rows, const MillionRowFigures& million);
