#include "app/Application.h"
#include "app/Forms.h"
#include "ui/query/MainForm.h"

#include <QAction>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdio>

// Exit ends the whole process at once, so it is tested in a child copy of this program.
class ExitTest : public QObject {
    Q_OBJECT

private slots:
    void exitEndsTheProcessAtOnceEvenFromANestedLoop()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("EXIT_TEST_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30'000));
        const QByteArray output = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(output.contains("in nested loop"), output.constData());
        QVERIFY2(!output.contains("resumed"), output.constData());
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("EXIT_TEST_CHILD")) {
        Application application(argc, argv);
        MainForm& form = Forms::mainForm();
        form.show();
        QTimer::singleShot(0, [&form] {
            // A nested loop stands for a fill waiting in its yield.
            QEventLoop nested;
            QTimer::singleShot(50, [&form] {
                std::puts("in nested loop");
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
