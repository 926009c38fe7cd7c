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
#include "ui/query/SystemPages.h"

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <cstdio>

namespace FillChild {

namespace {

constexpr const char* modeVariable = "FILL_CHILD_MODE";
constexpr const char* statementVariable = "FILL_CHILD_STATEMENT";
constexpr const char* spareVariable = "FILL_CHILD_SPARE_BYTES";
constexpr const char* optionsVariable = "FILL_CHILD_CONNECTION_OPTIONS";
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

// Keeps the window busy as a user would while memory runs short: a turn of its event loop
// every millisecond, and every tenth of a second a new size and a repaint at once, which waits
// for every part of the paint however Qt shares it out.
class BusyWindow {
public:
    explicit BusyWindow(QWidget& window) : m_window(window)
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_tick.start();
    }

    // The longest time without a turn since the last time this was asked.
    qint64 takeLongestGapMs()
    {
        const qint64 longest = qMax(m_longestGap, m_clock.elapsed() - m_last);
        m_longestGap = 0;
        return longest;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longestGap = qMax(m_longestGap, now - m_last);
        m_last = now;
        if (now - m_lastRepaint < 100)
            return;
        m_lastRepaint = now;
        m_grow = !m_grow;
        m_window.resize(m_window.size() + (m_grow ? QSize(1, 1) : QSize(-1, -1)));
        m_window.repaint();
    }

    QWidget& m_window;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestGap = 0;
    qint64 m_lastRepaint = 0;
    bool m_grow = false;
};

void runOutOfMemory(MainForm& form, const QString& statement)
{
    const qint64 before = ChildMemory::residentBytes();
    ChildMemory::limitAddressSpace(qEnvironmentVariable(spareVariable).toLongLong());
    BusyWindow busy(form);
    const Modal::Message message = QueryWindow::run(statement);
    report("longest-gap", busy.takeLongestGapMs());
    reportRun(message);
    report("icon", message.icon);
    report("at-rest", QueryWindow::list().isVisible() && form.cursor().shape() == Qt::ArrowCursor &&
                          Module1::cnSQL().State() == 0);
    report("full", ChildMemory::residentBytes() - before);

    const Modal::Message next = QueryWindow::run(QStringLiteral("SELECT 1 AS one"));
    waitForBackgroundReleases();
    report("after", ChildMemory::residentBytes() - before);
    report("next-message", next.shown ? 1 : 0);
    if (next.shown)
        std::printf("next-text %s\n", qPrintable(next.text));
    report("next-rows", QueryWindow::rowCount());
    report("next-one", QueryWindow::line(0) == QStringList{QStringLiteral("1")} ? 1 : 0);
    report("next-longest-gap", busy.takeLongestGapMs());
    form.findChild<QAction*>(QStringLiteral("mnuFileExit"))->trigger();
}

// Room for the image and its painter, none for a thread's stack.
void paintWithNoRoomForAThread()
{
    ChildMemory::limitAddressSpace(qint64(2) << 20);
    // A span a line: Qt shares a translucent fill of this many lines out to every thread of its
    // pool.
    QImage image(16, 4096, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(255, 0, 0, 128));
    painter.end();
    report("painted", image.pixelColor(0, image.height() - 1) != QColor(Qt::white) ? 1 : 0);
}

int childMain(int argc, char** argv, Mode mode, const QString& statement)
{
    Application application(argc, argv);
    if (mode == Mode::PaintWithNoRoomForAThread) {
        paintWithNoRoomForAThread();
        endProcessNow(EXIT_SUCCESS);
    }
    MainForm& form = QueryWindow::form();
    form.show();
    Module1::cnSQL().setConnectionString(FaultServer::sharedConnectionString() +
                                         qEnvironmentVariable(optionsVariable));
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
    case Mode::OutOfMemory:
        runOutOfMemory(form, statement);
        break;
    case Mode::PaintWithNoRoomForAThread:
        break;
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

Outcome run(Mode mode, const QString& statement, const Shortage& shortage)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(modeVariable), QString::number(int(mode)));
    environment.insert(QLatin1String(statementVariable), statement);
    environment.insert(QLatin1String(spareVariable), QString::number(shortage.spareBytes));
    environment.insert(QLatin1String(optionsVariable), shortage.connectionOptions);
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
        if (sinceStart.elapsed() > (mode == Mode::PaintWithNoRoomForAThread ? 30'000 : 300'000)) {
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
