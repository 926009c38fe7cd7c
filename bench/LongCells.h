#pragma once

#include <QString>

class QueryRun;

// Results of long text cells run in the window: the peak of resident memory during the run
// against what the list keeps after it, read through the driver as the other figures are and
// through a server cursor, where the driver holds only a few rows at a time.
void benchLongCells(QueryRun& queryRun, const QString& connection);
