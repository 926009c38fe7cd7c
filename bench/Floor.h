#pragma once

#include <QString>

// The least any program can do to show a result: log in, fetch it in bound arrays of 1,024
// rows, turn every cell into text and keep nothing.
struct FloorFigures {
    qint64 nanoseconds = 0;
    qint64 rows = 0;
};

// Integers and timestamps are fetched in their C types and turned into text by Qt, as a
// program that keeps kinds must; or, for comparison, every cell is fetched as the driver's
// own text; or, for what the driver alone costs, fetched in the C types the program's own
// reading binds and not touched at all.
enum class FloorCells { Typed, DriverText, Untouched };

FloorFigures fetchFloor(const QString& connectionString, const QString& statement,
                        FloorCells cells);
