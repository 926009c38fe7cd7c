#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// An X display whose windows a real window manager frames: openbox, which tells a window's
// frame only once it has framed it. On Linux the test starts Xvfb and openbox itself; a
// Windows build under Wine uses the display Wine was started on, which its runner framed.
class FramedScreen {
public:
    FramedScreen() = default;
    FramedScreen(const FramedScreen&) = delete;
    FramedScreen& operator=(const FramedScreen&) = delete;
    ~FramedScreen();

    // Empty when the display is up; else why not.
    QString start();
    // Makes the application about to be made show its windows there.
    void useForApplication() const;

    const QString& windowManagerProblem() const { return m_windowManagerProblem; }

private:
    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_windowManagerProblem;
};
