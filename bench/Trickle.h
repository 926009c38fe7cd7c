#pragma once

#include <QString>

class QueryRun;

// A server that sends its rows slowly: the longest time the window could not respond while
// the rows trickle in, against a target of 50 ms.
void benchTrickle(QueryRun& queryRun, const QString& what, const QString& statement);
