#include "FramedScreen.h"

// A Windows program cannot start an X server of its own, and Wine hands its windows to the
// display that Wine itself was started on: the runner gives it one with openbox on it.
QString FramedScreen::start()
{
    m_display = qEnvironmentVariable("DISPLAY");
    if (m_display.isEmpty())
        return QStringLiteral("no X display: under Wine run it through "
                              "tests/support/framed-display.sh, which starts Xvfb and openbox");
    return {};
}

void FramedScreen::useForApplication() const
{
    qputenv("QT_QPA_PLATFORM", "windows");
}

FramedScreen::~FramedScreen() = default;
