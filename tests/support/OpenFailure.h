#pragma once

#include <QString>

// The message a sign-in or a run shows when the connection string cannot be opened: what a
// direct open of the same string reports, after the fixed first line.
QString openFailureMessage(const QString& connectionString);
