#pragma once

#include <QtGlobal>

// The memory the system keeps in RAM for this process: resident pages on Linux, the working
// set on Windows.
qint64 processResidentBytes();
