#include "FramedScreen.h"

#include <windows.h>

// A Windows program cannot start an X server of its own, and Wine hands its windows to the
// display that Wine itself was started on: the runner gives it one with openbox on it.
QString FramedScreen::start()
{
    m_display = qEnvironmentVariable("DISPLAY");
    if (m_display.isEmpty())
        return QStringLiteral("no X display: under Wine run it through "
                              "tests/support/framed-display.sh, which starts Xvfb and openbox");
    // Wine loads its graphics driver with the first window; only the X11 one shows windows on
    // the display, the null one that test runners choose frames nothing.
    ReleaseDC(nullptr, GetDC(nullptr));
    if (!GetModuleHandleW(L"winex11.drv"))
        return QStringLiteral("Wine's graphics driver is not its X11 one: run it through "
                              "wine-run.sh, which picks the X11 driver when DISPLAY is set");
    return {};
}

void FramedScreen::useForApplication() const
{
    qputenv("QT_QPA_PLATFORM", "windows");
}

FramedScreen::~FramedScreen() = default;
