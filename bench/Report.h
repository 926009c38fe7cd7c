#pragma once

#include "db/ReadAhead.h"

#include <QString>

// How the benchmark's figures are written out.
double seconds(qint64 nanoseconds);
double milliseconds(qint64 nanoseconds);
QString grouped(qint64 number);
const char* verdict(bool met);
// A setting the benchmark needs from its script; the process ends if it is missing.
QString setting(const char* name);
void printWaits(const db::ReadAheadWaits& waits);
