/*
 * Runs statements through the window's own Run Query command and splits the time into phases by
 * watching the result list being hidden and shown. run() clears the two marks and calls the
 * command; during that call eventFilter() sets the marks and switches between the gap meter for
 * driver waits and the one for the fill. A few event-loop iterations afterwards take in layout and
 * paint. The phases are differences between readings of one clock, started in the constructor.
 */
#include "QueryRun.h"

#include "ui/common/ProcessEnd.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"
#include "ui/query/ResultModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// A failed run shows a message box and waits for a click that never comes: report and stop.
void stopOnMessageBox()
{
    // The timer also fires inside the message box's own event loop, so a failure is noticed
    // although the command that opened the box has not returned.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "The run failed: %s\n", qPrintable(box->text()));
            endProcessNow(EXIT_FAILURE);
        }
    });
    timer->start(50);
}

} // namespace

std::vector<double> totals(const std::vector<RunFigures>& runs)
{
    std::vector<double> result;
    for (const RunFigures& run : runs)
        result.push_back(double(run.total()));
    return result;
}

const RunFigures& medianRound(const std::vector<RunFigures>& runs)
{
    std::vector<const RunFigures*> sorted;
    for (const RunFigures& run : runs)
        sorted.push_back(&run);
    // Sorts pointers, so the caller's rounds keep their order and the result refers into runs,
    // which must outlive it. An even count gives the upper of the two middle rounds: the third
    // smallest of four. An empty vector makes at() throw.
    std::sort(sorted.begin(), sorted.end(),
              [](const RunFigures* a, const RunFigures* b) { return a->total() < b->total(); });
    return *sorted.at(sorted.size() / 2);
}

QueryRun::QueryRun(MainForm& form)
    : m_form(form), m_query(form.findChild<QLineEdit*>(QStringLiteral("txtQuery"))),
      m_list(form.findChild<ResultList*>(QStringLiteral("lvResult")))
{
    if (!m_query || !m_list)
        qFatal("The query window has no txtQuery or lvResult");
    m_list->installEventFilter(this);
    m_clock.start();
    stopOnMessageBox();
}

bool QueryRun::eventFilter(QObject* watched, QEvent* event)
{
    // The marks are -1 only until first set, so later hiding and showing, such as that in
    // yieldNanoseconds(), does not move them before the next run.
    if (watched == m_list && event->type() == QEvent::HideToParent && m_hidden < 0) {
        m_hidden = m_clock.nsecsElapsed();
        m_waitGaps.stop();
        // Saved here because the same meter starts again once the list is shown, to cover closing;
        // run() takes the larger of the two.
        m_longestWaitGap = m_waitGaps.longestNanoseconds();
        m_gaps.start();
    } else if (watched == m_list && event->type() == QEvent::ShowToParent && m_hidden >= 0 &&
               m_shown < 0) {
        m_gaps.stop();
        m_shown = m_clock.nsecsElapsed();
        m_waitGaps.start();
    }
    // The filter only observes: false lets the list handle the event as usual.
    return false;
}

RunFigures QueryRun::run(const QString& statement)
{
    m_query->setText(statement);
    m_hidden = m_shown = -1;
    // These counters run on across runs, so the share of this run is the difference between two
    // readings.
    const db::ReadAheadWaits waitsBefore = db::ReadAhead::waitsSoFar();
    m_longestWaitGap = 0;
    m_waitGaps.start();
    const qint64 start = m_clock.nsecsElapsed();
    m_form.mnuFileRun_Click();
    const qint64 end = m_clock.nsecsElapsed();
    m_waitGaps.stop();
    const db::ReadAheadWaits waitsAfter = db::ReadAhead::waitsSoFar();
    // The delayed layout and the paint each take an iteration of their own, during which the
    // window answers nothing either.
    qint64 longestShowing = 0;
    for (int i = 0; i < 3; ++i) {
        const qint64 iteration = m_clock.nsecsElapsed();
        QCoreApplication::processEvents();
        longestShowing = qMax(longestShowing, m_clock.nsecsElapsed() - iteration);
    }
    const qint64 painted = m_clock.nsecsElapsed();
    if (m_hidden < 0 || m_shown < 0)
        qFatal("The run did not hide and show the list");

    RunFigures figures;
    // With the start at 0 ms, hidden at 40, shown at 900, the command's end at 920 and painted at
    // 950, the phases are 40, 860, 20 and 30 ms, and total() is 950.
    figures.beforeFill = m_hidden - start;
    figures.fill = m_shown - m_hidden;
    figures.afterFill = end - m_shown;
    figures.paint = painted - end;
    figures.longestGap = qMax(m_gaps.longestNanoseconds(), longestShowing);
    figures.longestWaitGap = qMax(m_longestWaitGap, m_waitGaps.longestNanoseconds());
    figures.waits = {waitsAfter.takerNanoseconds - waitsBefore.takerNanoseconds,
                     waitsAfter.takerWaits - waitsBefore.takerWaits,
                     waitsAfter.workerNanoseconds - waitsBefore.workerNanoseconds,
                     waitsAfter.workerWaits - waitsBefore.workerWaits};
    return figures;
}

qint64 QueryRun::rowCount() const
{
    return m_list->model()->rowCount();
}

qint64 QueryRun::textBytes() const
{
    const auto* model = qobject_cast<const ResultModel*>(m_list->model());
    qint64 units = 0;
    for (qint32 row = 0; row < model->rowCount(); ++row)
        for (qint32 column = 0; column < model->headerCount(); ++column)
            units += model->cellText(row, column).size();
    return units * qint64(sizeof(char16_t));
}

qint64 QueryRun::yieldNanoseconds(int calls)
{
    // Hidden as in the fill, so that no painting of the list enters the figure. The list is shown
    // again only after the clock is read. calls must be above 0, as it divides the result.
    m_list->setVisible(false);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < calls; ++i)
        QCoreApplication::processEvents();
    const qint64 elapsed = clock.nsecsElapsed();
    m_list->setVisible(true);
    QCoreApplication::processEvents();
    return elapsed / calls;
}
