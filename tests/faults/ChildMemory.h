#pragma once

#include <QString>
#include <QtGlobal>

// What a fill's child process measures of its own memory, and the limit it sets itself, where
// the system allows: Linux keeps a peak that can start afresh and limits the address space;
// Windows keeps one peak for a process's whole life and limits memory only through job objects,
// which Wine does not enforce.
namespace ChildMemory {

// Why the peak of one statement cannot be measured here; empty where it can.
QString whyNoPeak();
// Why the address space cannot be limited here; empty where it can.
QString whyNoLimit();

qint64 residentBytes();
// The virtual memory the process has taken so far.
qint64 addressSpaceBytes();
void startPeakAfresh();
qint64 peakBytes();
// Leaves the process this much address space beyond what it has taken.
void limitAddressSpace(qint64 spareBytes);

} // namespace ChildMemory
