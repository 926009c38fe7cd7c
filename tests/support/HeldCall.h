#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

class QWidget;

// What the query window does while a call the server holds runs: how long its event loop went
// without a turn, and, once the call has run for a while, whether it shows the wait pointer and
// repaints its list after a resize before the call returns.
class HeldCall : public QObject {
public:
    // Looks at the window from now on; checks the pointer and resizes it after resizeAfterMs.
    HeldCall(QWidget& form, qint64 resizeAfterMs);

    // Stops looking; what went wrong while it looked, or nothing.
    QString finish();
    qint64 longestGapMs() const { return m_longestGap; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();

    QWidget& m_form;
    QWidget* m_list;
    const qint64 m_resizeAfter;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestGap = 0;
    QSize m_listBefore;
    bool m_resized = false;
    bool m_painted = false;
    bool m_finished = false;
    QString m_fault;
};
