#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a bash script that starts, stops or asks a test server of the tests' own, with its
// arguments as $1, $2 …, and gives back what it printed. The input goes in on standard input,
// so that no command line holds what it says. A script that fails ends the test program with
// what it wrote to standard error, since nothing after it could run on a server in that state.
QByteArray runServerScript(const char* server, const QString& script, const QStringList& arguments,
                           const QByteArray& input = {});
