/*
 * Watches the window through a 1 ms timer and an event filter, which get their turns only when the
 * call under test lets the event loop run. The constructor starts both, tick() measures the gaps
 * and makes the one resize, eventFilter() notes the repaint, and finish() turns the flags into one
 * message.
 */
#include "HeldCall.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

HeldCall::HeldCall(QWidget& form, qint64 resizeAfterMs)
    : m_form(form), m_list(form.findChild<QWidget*>(QStringLiteral("lvResult"))),
      m_resizeAfter(resizeAfterMs)
{
    if (!m_list)
        qFatal("The query window has no lvResult");
    m_list->installEventFilter(this);
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(1);
    connect(&m_tick, &QTimer::timeout, this, &HeldCall::tick);
    m_clock.start();
    m_tick.start();
}

void HeldCall::tick()
{
    const qint64 now = m_clock.elapsed();
    // Ticks at 3 and 250 ms make a gap of 247.
    m_longestGap = qMax(m_longestGap, now - m_last);
    m_last = now;
    if (m_resized || now < m_resizeAfter)
        return;
    m_resized = true;
    const QCursor* pointer = QApplication::overrideCursor();
    if (!pointer || pointer->shape() != Qt::WaitCursor)
        m_fault = QStringLiteral("no wait pointer while the call ran");
    m_listBefore = m_list->size();
    m_painted = false;
    m_form.resize(m_form.size() + QSize(40, 30));
}

bool HeldCall::eventFilter(QObject* watched, QEvent* event)
{
    // A paint of the list at its new size, before the call returned.
    if (watched == m_list && event->type() == QEvent::Paint && m_resized && !m_finished &&
        m_list->width() > m_listBefore.width() && m_list->height() > m_listBefore.height())
        m_painted = true;
    // False passes the event on, so the list still paints itself.
    return false;
}

QString HeldCall::finish()
{
    m_finished = true;
    m_tick.stop();
    // The stretch since the last tick counts too, or a call that blocked to its end would show no
    // gap.
    m_longestGap = qMax(m_longestGap, m_clock.elapsed() - m_last);
    if (!m_fault.isEmpty())
        return m_fault;
    if (!m_resized)
        return QStringLiteral("the call returned before the window was resized");
    if (!m_painted)
        return QStringLiteral("the list was not repainted at its new size while the call ran");
    if (QApplication::overrideCursor())
        return QStringLiteral("the wait pointer stayed after the call");
    return {};
}
