#include "app/Forms.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"
#include "ui/query/Twips.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads what a process prints until a line starts so, for at most ten seconds; all it read.
QByteArray lineStartingWith(QProcess& process, const QByteArray& start)
{
    QByteArray read;
    QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine();
            if (line.startsWith(start))
                return line;
            read += line;
        }
        if (!process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return read;
}

// An X server of the test's own, with a real window manager on it: openbox frames the windows,
// and tells their frame's size only once it has.
class FramedScreen {
public:
    // Empty when it is up; else why not.
    QString start()
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted())
            return QStringLiteral("Xvfb cannot start: ") + m_server.errorString();
        // Xvfb prints its display's number once it takes connections.
        const QByteArray number = lineStartingWith(m_server, "");
        if (number.trimmed().isEmpty())
            return QStringLiteral("Xvfb names no display");
        m_display = u':' + QString::fromLatin1(number.trimmed());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        // Openbox keeps its own files under these, which stay the test's.
        for (const char* folder : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            environment.insert(QLatin1String(folder), m_home.path());
        m_windowManager.setProcessEnvironment(environment);
        m_windowManager.start(QStringLiteral("openbox"),
                              {"--sm-disable", "--startup", "echo managing"});
        const QByteArray said = lineStartingWith(m_windowManager, "managing");
        if (!said.startsWith("managing"))
            m_windowManagerProblem =
                QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(said);
        return {};
    }

    ~FramedScreen()
    {
        for (QProcess* process : {&m_windowManager, &m_server}) {
            process->terminate();
            if (!process->waitForFinished(5'000))
                process->kill();
            process->waitForFinished();
        }
    }

    const QString& display() const { return m_display; }
    const QString& windowManagerProblem() const { return m_windowManagerProblem; }

private:
    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_windowManagerProblem;
};

FramedScreen* screen = nullptr;
QString screenProblem;

// What is wrong with the list's size against the resize rule: the outer size less 370 twips
// wide and less 3180 twips high (its left and top, and the margins right and below).
QString againstTheRule(const QWidget& window, const QWidget& list)
{
    const QSize outer = window.frameGeometry().size();
    const QSize wanted(toPixels(toTwips(outer.width()) - 370.0f),
                       toPixels(toTwips(outer.height()) - 3180.0f));
    if (list.size() == wanted)
        return {};
    return QStringLiteral("outer %1 x %2: the list is %3 x %4, the rule wants %5 x %6")
        .arg(outer.width())
        .arg(outer.height())
        .arg(list.width())
        .arg(list.height())
        .arg(wanted.width())
        .arg(wanted.height());
}

} // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!screenProblem.isEmpty())
            QSKIP(qPrintable(screenProblem));
        QVERIFY2(screen->windowManagerProblem().isEmpty(),
                 qPrintable(screen->windowManagerProblem()));
    }

    void theListKeepsItsMarginsFromTheFirstShowOn()
    {
        MainForm& form = Forms::mainForm();
        const auto* list = form.findChild<ResultList*>(QStringLiteral("lvResult"));
        form.show();
        QString fault = againstTheRule(form, *list);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // The frame arrives once openbox has framed the window.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.frameGeometry().size() != form.size(), 10'000);
        QTRY_VERIFY2((fault = againstTheRule(form, *list)).isEmpty(), qPrintable(fault));

        // For a person to look at: the window as openbox shows it.
        const QString shot = QDir::current().filePath(QStringLiteral("ui_window_manager.png"));
        QProcess import;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), screen->display());
        import.setProcessEnvironment(environment);
        import.start(QStringLiteral("import"), {"-window", "root", shot});
        QVERIFY2(import.waitForFinished() && import.exitCode() == 0,
                 qPrintable(import.errorString() + import.readAllStandardError()));
        QCOMPARE(QImage(shot).size(), QSize(1280, 1024));
    }
};

int main(int argc, char** argv)
{
    FramedScreen framed;
    screenProblem = framed.start();
    if (screenProblem.isEmpty()) {
        screen = &framed;
        qputenv("DISPLAY", framed.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication application(argc, argv);
    WindowManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_manager.moc"
