#pragma once

#include <QtGlobal>

// The memory the system keeps in RAM for this process: resident pages on Linux, the working
// set on Windows.
qint64 processResidentBytes();

// The highest of it since the last reset, and the reset, which starts it from what is resident now.
qint64 processPeakResidentBytes();
void resetProcessPeakResident();
