#include "ServerScript.h"

#include <QProcess>

QByteArray runServerScript(const char* server, const QString& script, const QStringList& arguments,
                           const QByteArray& input)
{
    QProcess process;
    process.start(QStringLiteral("bash"),
                  QStringList{QStringLiteral("-c"), script, QStringLiteral("bash")} + arguments);
    process.write(input);
    process.closeWriteChannel();
    // Long enough for a restart that waits out the port the stopped server held.
    if (!process.waitForFinished(180'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qFatal("%s: %s", server, process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}
