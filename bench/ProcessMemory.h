#pragma once

#include <QtGlobal>
#include <optional>

// The memory the system keeps in RAM for this process: resident pages on Linux, the working
// set on Windows.
qint64 processResidentBytes();

// The highest of it since the last reset, and the reset, which starts it from what is resident now.
qint64 processPeakResidentBytes();
void resetProcessPeakResident();

// Under Wine, the resident part of the C library heap of Wine's Unix side, where the ODBC driver
// manager and the driver run, its main heap and its threads' arenas alike: no Windows call
// reaches it, and it keeps what psqlODBC frees.
// Nothing on Linux, whose heap is the process's own and handed back, nor on Windows.
std::optional<qint64> wineHostHeapBytes();
