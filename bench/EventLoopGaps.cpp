/*
 * Timer and clock run from construction on; start and stop only switch whether a firing is
 * recorded.
 */
#include "EventLoopGaps.h"

EventLoopGaps::EventLoopGaps()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &EventLoopGaps::tick);
    m_timer.start();
    m_clock.start();
}

void EventLoopGaps::start()
{
    m_measuring = true;
    m_last = m_clock.nsecsElapsed();
    m_longest = 0;
}

void EventLoopGaps::stop()
{
    // Must precede clearing the flag, because tick returns at once when nothing is being measured.
    tick();
    m_measuring = false;
}

void EventLoopGaps::tick()
{
    if (!m_measuring)
        return;
    const qint64 now = m_clock.nsecsElapsed();
    m_longest = qMax(m_longest, now - m_last);
    m_last = now;
}
