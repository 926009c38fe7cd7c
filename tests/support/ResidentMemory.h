#pragma once

#include <QtGlobal>

// The memory this process holds in RAM, in bytes, as the system counts it; -1 when unknown.
qint64 residentBytes();

// Keeps the C library's heap from handing freed memory back by itself, so that only what the
// program hands back on purpose shows.
void keepFreedHeapMemory();
