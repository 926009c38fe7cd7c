#include "FramedScreen.h"
#include "app/Forms.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"
#include "ui/query/Twips.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>

namespace {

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

        // For a person to look at: the window as openbox shows it, grabbed by the program itself,
        // as under Wine no X program can be run.
        const QString shot = QDir::current().filePath(QStringLiteral("ui_window_manager.png"));
        QVERIFY(form.screen()->grabWindow(0).save(shot));
        QCOMPARE(QImage(shot).size(), QSize(1280, 1024));
    }
};

int main(int argc, char** argv)
{
    FramedScreen framed;
    screenProblem = framed.start();
    if (screenProblem.isEmpty()) {
        screen = &framed;
        framed.useForApplication();
    }
    QApplication application(argc, argv);
    WindowManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_manager.moc"
