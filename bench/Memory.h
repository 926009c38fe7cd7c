#pragma once

#include <QtGlobal>

// Hands freed heap pages back to the system. Every timed step starts after it, as a fill's
// speed depends on whether it grows the heap afresh or reuses what an earlier result left
// scattered behind.
void releaseFreedMemory();

// The process's resident memory once freed pages are handed back: what is still in use.
qint64 residentBytes();

// The process's resident memory as it stands, with nothing handed back first: what a user sees.
qint64 residentBytesAsIs();

// The peak of resident memory starts afresh from what is resident now.
void resetPeakResident();
// The highest resident memory since the last reset.
qint64 peakResidentBytes();
