#pragma once

#include <QString>

class ResultList;

// The steps of MainForm::FillResultList but the wait cursor, copied here and run on the query
// window's list with the fill's yield or without it: the difference is what the yield costs
// in place, its look at the clock every row included.
qint64 timedFillCopy(const QString& connectionString, const QString& statement, ResultList& list,
                     bool yield);
