/*
 * Runs isql as a child process on a file holding the statement and returns the time from launch to
 * exit, process start included. Any failure ends the benchmark.
 */
#include "Isql.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>

qint64 timedIsql(const QString& connectionString, const QString& statement)
{
    QTemporaryFile input;
    // Flushed because isql opens the file by name and would not see bytes still in this process's
    // buffer.
    if (!input.open() || input.write(statement.toUtf8() + '\n') < 0 || !input.flush())
        qFatal("The statement for isql cannot be written");
    QProcess isql;
    isql.setStandardInputFile(input.fileName());
    isql.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    isql.start(QStringLiteral("isql"), {QStringLiteral("-b"), QStringLiteral("-x0x09"),
                                        QStringLiteral("-k"), connectionString});
    if (!isql.waitForFinished(-1) || isql.exitStatus() != QProcess::NormalExit ||
        isql.exitCode() != 0)
        qFatal("isql failed: %s", isql.readAllStandardError().constData());
    const qint64 elapsed = clock.nsecsElapsed();
    // Error output counts as a failure even after exit code 0.
    const QByteArray errors = isql.readAllStandardError();
    if (!errors.isEmpty())
        qFatal("isql failed: %s", errors.constData());
    return elapsed;
}
