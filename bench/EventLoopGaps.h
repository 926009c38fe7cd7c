#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// A 1 ms timer fires at every event-loop iteration that comes at least 1 ms after the last
// one; the longest time between two firings is the longest the window could not respond.
class EventLoopGaps : public QObject {
public:
    EventLoopGaps();

    // Measures from now on.
    void start();
    // Stops measuring, counting the time since the last firing as well.
    void stop();
    qint64 longestNanoseconds() const { return m_longest; }

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_measuring = false;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
