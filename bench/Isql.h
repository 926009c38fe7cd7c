#pragma once

#include <QString>

// unixODBC's isql through the same driver, connecting with SQLDriverConnect and writing every
// row, tab-separated, to /dev/null: how long a plain command-line client takes.
qint64 timedIsql(const QString& connectionString, const QString& statement);
