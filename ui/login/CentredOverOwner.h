#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <vector>

class QEventLoop;
class QWidget;

// Centres a dialog's frame over its owner's frame as the window manager placed them. Under X11
// both frames arrive only after the windows are shown, so the dialog is placed again as they
// arrive, until it stands on its own frame or the user has moved it.
class CentredOverOwner : public QObject {
public:
    // Waits briefly for the owner to be framed, then places the dialog; it follows the frames
    // for as long as this object lives. The dialog's window must exist: where the platform
    // knows a frame before the window is shown, it knows it once the window exists.
    CentredOverOwner(QWidget& dialog, QWidget& owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void waitUntilOwnerIsFramed();
    void place();
    void dialogMoved();

    QWidget& m_dialog;
    QWidget& m_owner;
    QEventLoop* m_waiting = nullptr;
    bool m_following = true;
    // What the last placement was made from.
    QRect m_ownerFrame;
    QMargins m_dialogMargins;
    // Places of the client area asked of the window manager, not reported back yet.
    std::vector<QPoint> m_asked;
};
