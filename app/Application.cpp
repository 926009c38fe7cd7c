/*
 * Lets an exception that escapes an event handler end in one place: notify() catches it, and
 * reportUnhandledFailure() shows it in a message box and then ends the process.
 */
#include "app/Application.h"

#include "app/PaintingThreads.h"
#include "ui/common/Failure.h"
#include "ui/common/ProcessEnd.h"

#include <QMessageBox>

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Sarvelo"));
    setApplicationDisplayName(QString());
    keepPaintingThreadsStarted();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Qt must never see an exception cross its event loop.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // This call does not return, so the catch path needs no return value.
        reportUnhandledFailure();
    }
}

void Application::reportUnhandledFailure()
{
    const Failure failure = currentFailure();
    QMessageBox::critical(nullptr, QStringLiteral("Sarvelo"),
                          QStringLiteral("Run-time error '%1':\r\n\r\n%2")
                              .arg(QString::number(failure.number), failure.description));
    endProcessNow(EXIT_FAILURE);
}
