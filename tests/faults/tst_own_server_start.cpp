#include "OwnTdsServer.h"
#include "SqlServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>

namespace {

// Set in the child this test starts: the TLS setting its own TDS server is to start with.
constexpr const char* childVariable = "SARVELO_OWN_SERVER_START_TLS";

int childMain(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const OwnTdsServer server(qEnvironmentVariable(childVariable));
    std::printf("signing in to %s\n", qPrintable(server.login().server));
    return 0;
}

} // namespace

// A server of a test's own that fails to start ends that test at once with the server's own
// message, rather than letting it go on to sign in with empty settings and fail on that.
class OwnServerStartTest : public QObject {
    Q_OBJECT

private slots:
    void aTdsServerThatFailsToStartEndsTheTestWithItsMessage()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The server's start refuses any TLS setting but off, on and require.
        environment.insert(QString::fromLatin1(childVariable), QStringLiteral("sometimes"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(180'000));
        const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY2(
            errors.contains(QStringLiteral("TDS_TLS must be off, on or require (got 'sometimes')")),
            qPrintable(errors));
        QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()), QString());
        QVERIFY(child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return childMain(argc, argv);
    if (!SqlServer::isTestServer()) {
        std::printf("SKIP: no TDS test server: scripts/test.sh names it in SARVELO_TDS_FIXTURE\n");
        return SqlServer::skipped;
    }
    QCoreApplication application(argc, argv);
    OwnServerStartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_own_server_start.moc"
