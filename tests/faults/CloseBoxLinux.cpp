#include "CloseBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtGlobal>

namespace CloseBox {

// The tests' windows are offscreen here, without a window manager to ask.
void press(const QWidget&)
{
    qFatal("No close box to press on an offscreen window");
}

void postClose(const QWidget&)
{
    qFatal("No message queue to post a close to under X11");
}

// What Qt's X11 session code does when the session manager says "Die" at the end of the
// session: it sends the application a Quit. A session manager of the test's own would only
// add the ICE connection on which Qt reads that word.
void endSession(const QWidget&)
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
}

void askWhetherItAnswers(const QWidget&)
{
    qFatal("No system to ask about an offscreen window");
}

} // namespace CloseBox
