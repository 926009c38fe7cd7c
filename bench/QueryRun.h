#pragma once

#include "EventLoopGaps.h"

#include "db/ReadAhead.h"

#include <QElapsedTimer>
#include <QObject>
#include <vector>

class MainForm;
class QLineEdit;
class ResultList;

// Run Query in the query window, timed in phases: from the command to the list hidden for the
// fill (log-in, execute, headers), the fill up to the list shown again, the rest of the command
// (closing statement and connection) and the window's first layout and paint after it.
struct RunFigures {
    qint64 beforeFill = 0;
    qint64 fill = 0;
    qint64 afterFill = 0;
    qint64 paint = 0;
    // Between two event-loop iterations in the fill, or one iteration of showing the list after.
    qint64 longestGap = 0;
    // Between two event-loop iterations while the window waits on the driver: to the fill
    // (sign-in, execute) and after it (closing).
    qint64 longestWaitGap = 0;
    // How long the window and the worker reading ahead waited for each other in this run.
    db::ReadAheadWaits waits;

    qint64 total() const { return beforeFill + fill + afterFill + paint; }
};

// Each round's total time, and the round whose total is the median of them.
std::vector<double> totals(const std::vector<RunFigures>& runs);
const RunFigures& medianRound(const std::vector<RunFigures>& runs);

class QueryRun : public QObject {
public:
    explicit QueryRun(MainForm& form);

    RunFigures run(const QString& statement);
    ResultList& list() const { return *m_list; }
    qint64 rowCount() const;
    // The UTF-16 bytes of all the list's cell text.
    qint64 textBytes() const;
    // What one yield of the fill costs, measured in the fill's state: the list full and hidden.
    qint64 yieldNanoseconds(int calls);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainForm& m_form;
    QLineEdit* m_query;
    ResultList* m_list;
    EventLoopGaps m_gaps;
    EventLoopGaps m_waitGaps;
    qint64 m_longestWaitGap = 0;
    QElapsedTimer m_clock;
    qint64 m_hidden = -1;
    qint64 m_shown = -1;
};
