#pragma once

#include <QApplication>

// The application object, and the one place where a failure nobody handled ends up: it is
// shown with its number and description, and the process ends.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Call from inside a catch block.
    [[noreturn]] static void reportUnhandledFailure();
};
