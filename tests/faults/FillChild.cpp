#include "FillChild.h"

#include "ChildMemory.h"
#include "CloseBox.h"
#include "FaultServer.h"
#include "FillYield.h"
#include "QueryWindow.h"
#include "app/Application.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/common/ProcessEnd.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

namespace FillChild {

namespace {

constexpr const char* modeVariable = "FILL_CHILD_MODE";
constexpr const char* statementVariable = "FILL_CHILD_STATEMENT";
// What the child may take beyond the address space it has when the run starts.
constexpr qint64 spareAddressSpace = qint64(256) << 20;
// How long after the fill's first yield the child ends itself.
constexpr int endAfterMilliseconds = 300;
// How long into a run the server holds the child asks whether its window answers, past the
// five seconds after which Windows counts a window that has not read its messages as hung, and
// then asks to end.
constexpr int askAfterMilliseconds = 6'000;
constexpr int closeAfterMilliseconds = 7'500;

// Every row whose first cell the list holds shows its own number there.
int numberedRows()
{
    int numbered = 0;
    for (int row = 0; row < QueryWindow::rowCount(); ++row) {
        const QString first = QueryWindow::cell(row, 0);
        if (first == QString::number(row + 1))
            ++numbered;
        else if (!first.isEmpty())
            return -1;
    }
    return numbered;
}

void report(const char* name, qint64 value)
{
    std::printf("%s %lld\n", name, static_cast<long long>(value));
    std::fflush(stdout);
}

void reportRun(const Modal::Message& message)
{
    report("rows", QueryWindow::rowCount());
    report("numbered", numberedRows());
    report("message", message.shown ? 1 : 0);
    if (message.shown)
        std::printf("text %s\n", qPrintable(message.text));
}

int childMain(int argc, char** argv, Mode mode, const QString& statement)
{
    Application application(argc, argv);
    MainForm& form = QueryWindow::form();
    form.show();
    Module1::cnSQL().setConnectionString(FaultServer::sharedConnectionString());
    // The driver loaded, the window laid out and a worker's memory set up, so that what
    // follows is the run's own.
    QueryWindow::run(QStringLiteral("SELECT 1 AS one UNION ALL SELECT 2"));

    switch (mode) {
    case Mode::Peak: {
        const qint64 before = ChildMemory::residentBytes();
        ChildMemory::startPeakAfresh();
        const Modal::Message message = QueryWindow::run(statement);
        report("peak", ChildMemory::peakBytes() - before);
        report("kept", ChildMemory::residentBytes() - before);
        reportRun(message);
        break;
    }
    case Mode::OutOfMemory: {
        ChildMemory::limitAddressSpace(spareAddressSpace);
        const Modal::Message message = QueryWindow::run(statement);
        reportRun(message);
        report("at-rest", QueryWindow::list().isVisible() &&
                              form.cursor().shape() == Qt::ArrowCursor &&
                              Module1::cnSQL().State() == 0);
        break;
    }
    case Mode::ExitWhileWaiting:
    case Mode::CloseWhileWaiting:
        // The parent times the end from the moment it is asked for, as a timer can fire late on
        // a loaded machine.
        FillYield::atEach(form, [&form, mode] {
            QTimer::singleShot(endAfterMilliseconds, [&form, mode] {
                std::puts("asked");
                std::fflush(stdout);
                if (mode == Mode::CloseWhileWaiting)
                    form.close();
                else
                    form.findChild<QAction*>(QStringLiteral("mnuFileExit"))->trigger();
            });
            return true;
        });
        QueryWindow::run(statement);
        std::puts("resumed");
        std::fflush(stdout);
        return 3;
    case Mode::CloseBoxWhileHeld:
    case Mode::PostedCloseWhileHeld:
    case Mode::SessionEndWhileHeld:
#ifdef Q_OS_WIN
        QTimer::singleShot(askAfterMilliseconds, [&form] { CloseBox::askWhetherItAnswers(form); });
#endif
        QTimer::singleShot(closeAfterMilliseconds, [&form, mode] {
            std::puts("asked");
            std::fflush(stdout);
            if (mode == Mode::CloseBoxWhileHeld)
                CloseBox::press(form);
            else if (mode == Mode::PostedCloseWhileHeld)
                CloseBox::postClose(form);
            else
                CloseBox::endSession(form);
        });
        // Started from the application's event loop, as a user's run is: the platform's end of
        // a session quits that loop only.
        QTimer::singleShot(0, [&statement] {
            QueryWindow::run(statement);
            std::puts("resumed");
            std::fflush(stdout);
            QCoreApplication::exit(3);
        });
        return application.exec();
    }
    endProcessNow(EXIT_SUCCESS);
}

} // namespace

qint64 Outcome::figure(const char* name) const
{
    const QByteArray prefix = QByteArray(name) + ' ';
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).toLongLong();
    return -1;
}

Outcome run(Mode mode, const QString& statement)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(modeVariable), QString::number(int(mode)));
    environment.insert(QLatin1String(statementVariable), statement);
    // The child signs in to the shared server, whose port the driver takes from PGPORT; this
    // process's PGPORT may name a server of the test's own (and under Wine always does).
    if (qEnvironmentVariableIsSet("SARVELO_TEST_PGPORT"))
        environment.insert(QStringLiteral("PGPORT"), qEnvironmentVariable("SARVELO_TEST_PGPORT"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The close box and the messages of a session's end need a window of the platform's own,
    // not an offscreen one; only Windows has them.
    const bool held = mode == Mode::CloseBoxWhileHeld || mode == Mode::PostedCloseWhileHeld ||
                      mode == Mode::SessionEndWhileHeld;
#ifdef Q_OS_WIN
    const QStringList arguments =
        held ? QStringList{QStringLiteral("-platform"), QStringLiteral("windows")} : QStringList{};
#else
    Q_UNUSED(held);
    const QStringList arguments;
#endif
    child.start(QCoreApplication::applicationFilePath(), arguments);
    Outcome outcome;
    QElapsedTimer sinceAsked;
    QElapsedTimer sinceStart;
    sinceStart.start();
    while (child.state() != QProcess::NotRunning) {
        if (sinceStart.elapsed() > 300'000) {
            child.kill();
            child.waitForFinished();
            break;
        }
        child.waitForReadyRead(50);
        // A Windows program's standard output ends its lines in CR LF.
        outcome.output += child.readAllStandardOutput().replace('\r', QByteArray());
        if (!sinceAsked.isValid() && outcome.output.contains("asked\n"))
            sinceAsked.start();
    }
    outcome.output += child.readAllStandardOutput().replace('\r', QByteArray());
    if (sinceAsked.isValid())
        outcome.endMilliseconds = sinceAsked.elapsed();
    outcome.status = child.exitStatus();
    outcome.code = child.exitCode();
    return outcome;
}

bool runIfChild(int argc, char** argv, int& status)
{
    if (!qEnvironmentVariableIsSet(modeVariable))
        return false;
    status = childMain(argc, argv, Mode(qEnvironmentVariableIntValue(modeVariable)),
                       qEnvironmentVariable(statementVariable));
    return true;
}

} // namespace FillChild
