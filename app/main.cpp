/*
 * Runs start-up under a catch-all, then enters the event loop.
 */
#include "app/Application.h"
#include "app/Module1.h"

int main(int argc, char** argv)
{
    Application application(argc, argv);
    // Start-up code is not called through notify, so it needs its own catch.
    try {
        Module1::Main();
    } catch (...) {
        Application::reportUnhandledFailure();
    }
    return application.exec();
}
