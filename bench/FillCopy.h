#pragma once

#include <QString>

class ResultList;

// The steps of MainForm::FillResultList but the wait cursor, copied here and run on the query
// window's list with the per-row yield or without it: the difference is what the yield costs
// in place, with all it does to the caches of the work around it.
qint64 timedFillCopy(const QString& connectionString, const QString& statement, ResultList& list,
                     bool yield);
