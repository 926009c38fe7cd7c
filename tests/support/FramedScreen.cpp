/*
 * Starts Xvfb, then openbox on its display, and learns from a line that each prints when it can go
 * on. start() must come before useForApplication(), which passes on the display name found there.
 */
#include "FramedScreen.h"

#include <QDeadlineTimer>

namespace {

// Reads what a process prints until a line starts so, for at most ten seconds; all it read.
QByteArray lineStartingWith(QProcess& process, const QByteArray& start)
{
    // Holds the lines that did not match, for the caller's error text; a match returns that line
    // alone. An empty start matches the first line.
    QByteArray read;
    QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine();
            if (line.startsWith(start))
                return line;
            read += line;
        }
        // Waits only for what is left of the ten seconds, and ends early if the process does.
        if (!process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return read;
}

} // namespace

QString FramedScreen::start()
{
    m_server.start(QStringLiteral("Xvfb"),
                   {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!m_server.waitForStarted())
        return QStringLiteral("Xvfb cannot start: ") + m_server.errorString();
    // Xvfb prints its display's number once it takes connections.
    const QByteArray number = lineStartingWith(m_server, "");
    if (number.trimmed().isEmpty())
        return QStringLiteral("Xvfb names no display");
    // A printed "99" becomes ":99".
    m_display = u':' + QString::fromLatin1(number.trimmed());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // Openbox keeps its own files under these, which stay the test's.
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        environment.insert(QLatin1String(folder), m_home.path());
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.start(QStringLiteral("openbox"),
                          {"--sm-disable", "--startup", "echo managing"});
    // A failure here does not fail start(), as the display is up; windowManagerProblem() tells it.
    const QByteArray said = lineStartingWith(m_windowManager, "managing");
    if (!said.startsWith("managing"))
        m_windowManagerProblem =
            QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(said);
    return {};
}

void FramedScreen::useForApplication() const
{
    qputenv("DISPLAY", m_display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

FramedScreen::~FramedScreen()
{
    // The window manager goes first because it is a client of the server. The final wait collects
    // a killed process too.
    for (QProcess* process : {&m_windowManager, &m_server}) {
        process->terminate();
        if (!process->waitForFinished(5'000))
            process->kill();
        process->waitForFinished();
    }
}
