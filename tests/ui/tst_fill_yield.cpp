#include "ui/query/FillYield.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

// The fill's yield lets waiting events run at its first call and then at most once an interval,
// however often it is called.
class FillYieldTest : public QObject {
    Q_OBJECT

    int m_loopRuns = 0;
    QTimer m_eachLoopRun;

private slots:
    void initTestCase()
    {
        m_eachLoopRun.setInterval(0);
        connect(&m_eachLoopRun, &QTimer::timeout, this, [this] { ++m_loopRuns; });
    }

    void init()
    {
        m_loopRuns = 0;
        m_eachLoopRun.start();
    }

    void cleanup() { m_eachLoopRun.stop(); }

    void theFirstCallYields()
    {
        FillYield yield;
        yield();
        QCOMPARE(m_loopRuns, 1);
    }

    // Many calls in a row take far less than their count of intervals, so they yield far
    // fewer times than they are made.
    void callsInARowYieldAtMostOnceAnInterval()
    {
        constexpr int calls = 10'000;
        FillYield yield;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < calls; ++i)
            yield();
        const qint64 intervals = clock.elapsed() / FillYield::interval;
        QVERIFY2(
            m_loopRuns >= 1 && m_loopRuns <= intervals + 1,
            qPrintable(QStringLiteral("%1 yields in %2 intervals").arg(m_loopRuns).arg(intervals)));
    }

    void aCallAfterTheIntervalYieldsAgain()
    {
        FillYield yield;
        yield();
        QTest::qSleep(int(FillYield::interval) + 2);
        yield();
        QCOMPARE(m_loopRuns, 2);
    }
};

QTEST_MAIN(FillYieldTest)
#include "tst_fill_yield.moc"
