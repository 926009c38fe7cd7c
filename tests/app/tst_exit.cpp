/*
 * Checks that ending the program deep inside a nested event loop or a yielding fill stops the
 * process there, with no code after it running. The test starts its own executable again with
 * EXIT_TEST_CHILD set, and main then runs the real application instead of the tests. The child
 * prints "ending" just before it asks to exit and "resumed" wherever control comes back, and the
 * parent judges it by that output and its exit status.
 */
#include "FillYield.h"
#include "TestServer.h"
#include "app/Application.h"
#include "app/Forms.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/query/MainForm.h"

#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdio>

// Ending the process is tested in a child copy of this program, in the way the test names.
class ExitTest : public QObject {
    Q_OBJECT

private slots:
    void theProcessEndsAtOnceWithStatusZero_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Exit from a nested loop") << "exit-nested";
        QTest::newRow("Exit while a fill yields") << "exit-during-fill";
        QTest::newRow("close box while a fill yields") << "close-during-fill";
    }
    void theProcessEndsAtOnceWithStatusZero()
    {
        QFETCH(QString, way);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("EXIT_TEST_CHILD"), way);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        // A child that hangs fails here after a minute instead of blocking the run.
        QVERIFY(child.waitForFinished(60'000));
        const QByteArray output = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Without this, a child that quit with status zero before reaching the exit under test
        // would pass.
        QVERIFY2(output.contains("ending"), output.constData());
        QVERIFY2(!output.contains("resumed"), output.constData());
    }
};

namespace {

// A fill of many rows, ended from inside its first yield.
void endDuringFill(MainForm& form, bool byCloseBox)
{
    Module1::cnSQL().setConnectionString(TestServer::connectionString());
    form.findChild<QLineEdit*>(QStringLiteral("txtQuery"))
        ->setText(QStringLiteral("SELECT n FROM generate_series(1, 100000) AS n"));
    FillYield::atEach(form, [&form, byCloseBox] {
        std::puts("ending");
        if (byCloseBox)
            form.close();
        else
            form.findChild<QAction*>(QStringLiteral("mnuFileExit"))->trigger();
        return true;
    });
    // The fill runs inside this call, so the yield callback has to be set before it.
    form.mnuFileRun_Click();
}

} // namespace

int main(int argc, char** argv)
{
    // Read before any application object is made, since a process may hold only one and the two
    // branches need different kinds.
    const QString way = qEnvironmentVariable("EXIT_TEST_CHILD");
    if (!way.isEmpty()) {
        Application application(argc, argv);
        MainForm& form = Forms::mainForm();
        form.show();
        if (way != QLatin1String("exit-nested")) {
            endDuringFill(form, way == QLatin1String("close-during-fill"));
            std::puts("resumed");
            return 3;
        }
        // Fires once application.exec() runs, so the nested loop sits inside the main one; merely
        // quitting the loops would print "resumed".
        QTimer::singleShot(0, [&form] {
            // A nested loop stands for a fill waiting in its yield.
            QEventLoop nested;
            QTimer::singleShot(50, [&form] {
                std::puts("ending");
                form.findChild<QAction*>(QStringLiteral("mnuFileExit"))->trigger();
            });
            nested.exec();
            std::puts("resumed");
        });
        application.exec();
        std::puts("resumed");
        return 3;
    }
    QCoreApplication application(argc, argv);
    ExitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exit.moc"
