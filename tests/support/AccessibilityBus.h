#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A session bus of the test's own, on which the accessibility bus a screen reader uses is
// started on demand, and the screen reader's side of it: pyatspi, run as a process.
class AccessibilityBus {
public:
    AccessibilityBus() = default;
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;
    ~AccessibilityBus();

    // Empty when the bus is up; else why not.
    QString start();
    // Makes the application about to be made offer its windows there.
    void useForApplication() const;

    // Does the first action ("Press") of this process's object of that role and name, as a
    // screen reader does; the process runs until the program has answered.
    void startPress(QProcess& reader, const QString& role, const QString& name) const;
    // Empty once this process offers an object of that role and name, within ten seconds.
    static QString waitUntilOffered(const QString& role, const QString& name);

private:
    QTemporaryDir m_runtime;
    QProcess m_daemon;
    QString m_address;
};
