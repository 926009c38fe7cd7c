// Compiles the Windows resource script with windres and reads the .res file it writes.

#include "ResourceChecks.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Adds no tests of its own: it fills resources, and the inherited slots do the checking.
class WindowsResources : public ResourceChecks {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Deleted with its contents on return, so the .res file must be read within this function.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString res = dir.filePath("sarvelo.res");
        QProcess windres;
        // Naming a preprocessor replaces the default command, so its usual options have to be
        // passed along one by one.
        windres.start(SARVELO_WINDRES,
                      {"--preprocessor=" SARVELO_RC_PREPROCESSOR, "--preprocessor-arg=-E",
                       "--preprocessor-arg=-xc", "--preprocessor-arg=-DRC_INVOKED", "-O", "res",
                       "-o", res, SARVELO_RC_FILE});
        QVERIFY2(windres.waitForFinished(120000), qPrintable(windres.errorString()));
        // Both are needed, as the exit code means nothing after a crash.
        QVERIFY2(windres.exitStatus() == QProcess::NormalExit && windres.exitCode() == 0,
                 windres.readAllStandardError().constData());
        QFile file(res);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        resources = readRes(file.readAll(), &error);
        // Covers a fault as well, since readRes then returns an empty list.
        QVERIFY2(!resources.isEmpty(), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(WindowsResources)
#include "tst_windres.moc"
