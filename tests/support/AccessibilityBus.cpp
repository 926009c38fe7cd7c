/*
 * Runs a D-Bus session daemon of the test's own and, against it, a Python script that finds or
 * presses a control of this program. start() comes first, since it learns the address that
 * useForApplication() puts into the environment, from which the script's processes inherit it.
 * start() and waitUntilOffered() return an empty string on success and otherwise the reason for
 * the failure.
 */
#include "AccessibilityBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {

// Debian's own Python, among whose packages pyatspi is; a python3 found first on the PATH may
// be another.
const QString python = QStringLiteral("/usr/bin/python3");

// Both callers depend on this order: the script, the action, this process's id, then the role and
// the name.
QStringList actionArguments(const char* what, const QString& role, const QString& name)
{
    return {QStringLiteral(SARVELO_TEST_SUPPORT_DIR "/atspi-action.py"), QLatin1String(what),
            QString::number(QCoreApplication::applicationPid()), role, name};
}

} // namespace

QString AccessibilityBus::start()
{
    if (!m_runtime.isValid())
        return QStringLiteral("no folder for the bus: ") + m_runtime.errorString();
    // The accessibility bus's socket goes below XDG_RUNTIME_DIR, here the test's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_daemon.setProcessEnvironment(environment);
    // Without forking, the daemon stays the child process that the destructor can end. Its address
    // goes to descriptor 1, the standard output read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted())
        return QStringLiteral("dbus-daemon cannot start: ") + m_daemon.errorString();
    // One limit for the whole line, however many pieces it comes in: if a first piece takes 3
    // seconds, 7 are left for the rest.
    QDeadlineTimer deadline(10'000);
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        if (!m_daemon.waitForReadyRead(int(deadline.remainingTime())))
            break;
    m_address = QString::fromLocal8Bit(m_daemon.readLine().trimmed());
    if (m_address.isEmpty())
        return QStringLiteral("dbus-daemon names no address: ") +
               QString::fromLocal8Bit(m_daemon.readAllStandardError());
    return {};
}

void AccessibilityBus::useForApplication() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    // Qt offers its accessibility tree once a screen reader runs, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
}

void AccessibilityBus::startPress(QProcess& reader, const QString& role, const QString& name) const
{
    // The script's output appears among the test's own. The call returns while the script runs, so
    // the caller keeps the reader alive and the event loop turning.
    reader.setProcessChannelMode(QProcess::ForwardedChannels);
    reader.start(python, actionArguments("press", role, name));
}

QString AccessibilityBus::waitUntilOffered(const QString& role, const QString& name)
{
    QString why;
    QDeadlineTimer deadline(10'000);
    // Tries at least once. The deadline is looked at between attempts, so a running reader is not
    // cut short, and the last attempt's error is what a timeout returns.
    do {
        QProcess reader;
        reader.start(python, actionArguments("find", role, name));
        if (!reader.waitForStarted())
            return python + QStringLiteral(" cannot start: ") + reader.errorString();
        // The program answers the reader from its own event loop, which has to turn meanwhile.
        while (reader.state() != QProcess::NotRunning) {
            reader.waitForFinished(10);
            QCoreApplication::processEvents();
        }
        if (reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0)
            return {};
        why = QString::fromLocal8Bit(reader.readAllStandardError().trimmed());
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return why;
}

AccessibilityBus::~AccessibilityBus()
{
    // Asks the daemon to end, and kills it after 5 seconds; the last wait sees the process gone
    // before its QProcess is destroyed.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5'000))
        m_daemon.kill();
    m_daemon.waitForFinished();
}
