#pragma once

#include <QElapsedTimer>

// The fill's yield to the event loop, at most once every few milliseconds: one look at the
// event queue costs about a microsecond on Linux but a tenth of a millisecond and more under
// Wine, far more than a row's own work, and no one can tell a window that answers within a few
// milliseconds from one that answers at once. The first row yields at once, so whatever was
// waiting when the fill began runs before its second row.
class FillYield {
public:
    static constexpr qint64 interval = 5; // ms, as often as the window yields waiting for rows

    // Lets every waiting event run, if the last time this did is more than interval ago.
    void operator()();

private:
    QElapsedTimer m_sinceLast;
};
