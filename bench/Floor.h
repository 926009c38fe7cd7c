#pragma once

#include <QString>

// The least any program can do to show a result: log in, fetch it in bound arrays of 1,024
// rows, turn every cell into text and keep nothing.
struct FloorFigures {
    qint64 nanoseconds = 0;
    qint64 rows = 0;
};

FloorFigures fetchFloor(const QString& connectionString, const QString& statement);
