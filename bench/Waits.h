#pragma once

#include <QString>

class QueryRun;

// Run Query while the server keeps the window waiting on the driver: a statement it holds for
// five seconds, and, given a connection string whose sign-in the server holds as long, a run
// over that. The window must answer all the while.
void benchWaits(QueryRun& queryRun, const QString& what, const QString& heldStatement,
                const QString& heldSignIn = {});
