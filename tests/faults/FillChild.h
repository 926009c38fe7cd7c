#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// A fill in a process of its own, for what a test sees only from outside the process: its peak
// of memory, an address space that runs out, its end. The child is this test program started
// again; it signs in to the server the other tests share and runs one statement in the window.
namespace FillChild {

enum class Mode {
    Peak,              // reports resident memory before, at its peak during, and after the run
    OutOfMemory,       // runs with little address space to spare, reports what the list kept,
                       // runs a small statement after it and ends through Exit
    ExitWhileWaiting,  // triggers Exit a moment into the fill
    CloseWhileWaiting, // closes the window from its close box a moment into the fill
    // While the server holds the run, in the application's own event loop:
    CloseBoxWhileHeld,         // presses the close box as the platform does
    PostedCloseWhileHeld,      // posts the window the close a task manager posts (Windows only)
    SessionEndWhileHeld,       // ends the session as the platform tells the application
    PaintWithNoRoomForAThread, // paints a large translucent fill with too little address space to
                               // start a thread, before the window has ever painted
};

struct Outcome {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray output;
    // For the two ways of ending: from the moment the child asked to end to the end of the process.
    qint64 endMilliseconds = -1;

    // A figure the child reported as "name value" on a line of its own; -1 if none.
    qint64 figure(const char* name) const;
};

// For a child that runs out of memory: the address space it may take beyond what it has when
// its run starts, and what it adds to the connection string.
struct Shortage {
    qint64 spareBytes = qint64(256) << 20;
    QString connectionOptions;
};

// Runs the statement in a child in the given mode, and waits for it to end.
Outcome run(Mode mode, const QString& statement, const Shortage& shortage = {});

// In main, before anything else: true, with the child's exit status, when this process is a
// child.
bool runIfChild(int argc, char** argv, int& status);

} // namespace FillChild
