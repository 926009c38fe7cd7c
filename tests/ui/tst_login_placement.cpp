#include "FramedScreen.h"
#include "Modal.h"
#include "app/Forms.h"
#include "app/Module1.h"
#include "ui/query/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QWindow>
#include <cstdio>

namespace {

const FramedScreen* screen = nullptr;

// How far off centre a frame may stand, in pixels either way: a frame of odd size cannot be
// centred exactly over one of even size.
constexpr qreal tolerance = 2;

struct Placement {
    bool shown = false;
    bool framed = false;
    QRect dialogFrame;
    QRect ownerFrame;
};

// As the window manager reports it: a widget's own frame geometry may be left over from an
// earlier showing.
QRect frameOf(const QWidget& window)
{
    return window.windowHandle()->frameGeometry();
}

// Both frames, once the window manager has stopped moving them (at most a few seconds).
Placement settledFrames(const QWidget& dialog, const QWidget& owner, bool framed)
{
    Placement seen{true, framed, frameOf(dialog), frameOf(owner)};
    for (int look = 0; look < 20; ++look) {
        QTest::qWait(250);
        const Placement now{true, framed, frameOf(dialog), frameOf(owner)};
        if (now.dialogFrame == seen.dialogFrame && now.ownerFrame == seen.ownerFrame)
            return now;
        seen = now;
    }
    return seen;
}

// Arms the timer for the next login dialog: records where it and its owner settle, saves a
// screenshot for a person to look at when asked, and cancels the dialog.
void recordNextLogin(Placement& placement, const QString& screenshot = {})
{
    Modal::whenShown(QStringLiteral("LoginForm"), [&placement, screenshot](QWidget& dialog) {
        // Under X11 a window's frame arrives after it is shown.
        const bool framed =
            QTest::qWaitFor([&] { return frameOf(dialog) != dialog.geometry(); }, 5'000);
        placement = settledFrames(dialog, *dialog.parentWidget(), framed);
        if (!screenshot.isEmpty())
            dialog.screen()->grabWindow(0).save(screenshot);
        dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
}

QString offCentre(const Placement& placement)
{
    if (!placement.shown)
        return QStringLiteral("no login dialog");
    if (!placement.framed)
        return QStringLiteral("the window manager framed no login dialog");
    const QPointF off =
        QRectF(placement.dialogFrame).center() - QRectF(placement.ownerFrame).center();
    if (qAbs(off.x()) <= tolerance && qAbs(off.y()) <= tolerance)
        return {};
    return QStringLiteral("the dialog's frame %1,%2 %3 x %4 stands %5 px right and %6 px below "
                          "the centre of the query window's frame %7,%8 %9 x %10")
        .arg(placement.dialogFrame.x())
        .arg(placement.dialogFrame.y())
        .arg(placement.dialogFrame.width())
        .arg(placement.dialogFrame.height())
        .arg(off.x())
        .arg(off.y())
        .arg(placement.ownerFrame.x())
        .arg(placement.ownerFrame.y())
        .arg(placement.ownerFrame.width())
        .arg(placement.ownerFrame.height());
}

} // namespace

class LoginPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(screen->windowManagerProblem().isEmpty(),
                 qPrintable(screen->windowManagerProblem()));
    }

    void cleanup() { Modal::disarm(); }

    // Start-up shows the query window and the dialog at once, before the window manager has
    // framed and placed either.
    void atStartUpTheDialogIsCentredOverTheQueryWindow()
    {
        Placement placement;
        recordNextLogin(placement, QDir::current().filePath("ui_login_placement.png"));
        Module1::Main();
        const QString fault = offCentre(placement);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void afterTheQueryWindowMovedConnectCentresTheDialogOverIt()
    {
        MainForm& form = Forms::mainForm();
        const QPoint to = frameOf(form).topLeft() + QPoint(-150, 90);
        form.move(to);
        QTRY_COMPARE(frameOf(form).topLeft(), to);

        Placement placement;
        recordNextLogin(placement);
        form.findChild<QAction*>(QStringLiteral("mnuFileConnect"))->trigger();
        const QString fault = offCentre(placement);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Only the dialog needs a window of its own before it is shown. A native child of the query
    // window would cost round trips to the X server and stand between the pointer and tools
    // that ask for the window under it.
    void theQueryWindowHasNoNativeChildren()
    {
        MainForm& form = Forms::mainForm();
        bool shown = false;
        QStringList native;
        Modal::whenShown(QStringLiteral("LoginForm"), [&](QWidget& dialog) {
            shown = true;
            for (const QWidget* child : form.findChildren<QWidget*>())
                if (!child->isWindow() && child->internalWinId())
                    native << QString::fromLatin1(child->metaObject()->className());
            dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        });
        form.findChild<QAction*>(QStringLiteral("mnuFileConnect"))->trigger();
        QVERIFY(shown);
        QCOMPARE(native, QStringList());
    }
};

int main(int argc, char** argv)
{
    FramedScreen framed;
    const QString problem = framed.start();
    if (!problem.isEmpty()) {
        std::printf("SKIP: %s\n", qPrintable(problem));
        return 77;
    }
    screen = &framed;
    framed.useForApplication();
    QApplication application(argc, argv);
    LoginPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_login_placement.moc"
