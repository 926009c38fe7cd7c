#include "ui/login/CentredOverOwner.h"

#include <QEvent>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// A window manager frames a window within a few milliseconds; one that never does must not
// hold the dialog back for longer than this.
constexpr int ownerFrameTimeoutMs = 250;

QMargins frameMargins(const QWidget& window)
{
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

QRect frameGeometry(const QWidget& window)
{
    return window.geometry() + frameMargins(window);
}

// Keeps as much of the frame on the screen as fits, its top left corner first.
QPoint onScreen(QPoint topLeft, QSize frame, const QScreen* screen)
{
    if (!screen)
        return topLeft;
    const QRect room = screen->availableGeometry();
    topLeft.setX(std::max(room.left(), std::min(topLeft.x(), room.right() + 1 - frame.width())));
    topLeft.setY(std::max(room.top(), std::min(topLeft.y(), room.bottom() + 1 - frame.height())));
    return topLeft;
}

} // namespace

CentredOverOwner::CentredOverOwner(QWidget& dialog, QWidget& owner)
    : m_dialog(dialog), m_owner(owner)
{
    waitUntilOwnerIsFramed();
    place();
    m_dialog.windowHandle()->installEventFilter(this);
    if (QWindow* owner = m_owner.windowHandle())
        owner->installEventFilter(this);
}

// Under X11 the window manager frames and places a window after it is shown, and the window
// is exposed once that is done. The wait takes no user input: for the user the dialog
// follows the query window at once.
void CentredOverOwner::waitUntilOwnerIsFramed()
{
    QWindow* window = m_owner.windowHandle();
    if (!m_owner.isVisible() || !window || window->isExposed())
        return;
    QEventLoop waiting;
    m_waiting = &waiting;
    window->installEventFilter(this);
    QTimer::singleShot(ownerFrameTimeoutMs, &waiting, &QEventLoop::quit);
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    window->removeEventFilter(this);
    m_waiting = nullptr;
}

void CentredOverOwner::place()
{
    m_ownerFrame = frameGeometry(m_owner);
    m_dialogMargins = frameMargins(m_dialog);
    // Until the dialog is framed itself, its frame is taken to be like its owner's.
    const QMargins margins = m_dialogMargins.isNull() ? frameMargins(m_owner) : m_dialogMargins;
    const QSize frame = m_dialog.size().grownBy(margins);
    const QPoint topLeft(m_ownerFrame.x() + (m_ownerFrame.width() - frame.width()) / 2,
                         m_ownerFrame.y() + (m_ownerFrame.height() - frame.height()) / 2);
    const QPoint frameCorner = onScreen(topLeft, frame, m_owner.screen());
    // Always the client area's place, never the frame's: under X11 asking for the frame's
    // corner changes the window's gravity, and a window manager may apply the old gravity to
    // the new request, leaving the dialog a title bar higher. A place of the program's own
    // also keeps Qt from centring the dialog again by its own guess of the frames.
    const QPoint clientCorner = frameCorner + QPoint(margins.left(), margins.top());
    m_asked.push_back(clientCorner);
    m_dialog.setGeometry(QRect(clientCorner, m_dialog.size()));
}

void CentredOverOwner::dialogMoved()
{
    if (frameMargins(m_dialog) != m_dialogMargins) {
        place();
        return;
    }
    const auto asked =
        std::find(m_asked.begin(), m_asked.end(), m_dialog.windowHandle()->position());
    if (asked == m_asked.end()) {
        // Moved by the user: from now on it stays where it was put.
        m_following = false;
        return;
    }
    m_asked.erase(m_asked.begin(), asked + 1);
    // Placed on its own frame and the owner's: nothing more is to arrive.
    if (!m_dialogMargins.isNull() && m_asked.empty())
        m_following = false;
}

bool CentredOverOwner::eventFilter(QObject* watched, QEvent* event)
{
    if (m_waiting) {
        if (event->type() == QEvent::Expose && m_owner.windowHandle()->isExposed())
            m_waiting->quit();
        return false;
    }
    if (!m_following)
        return false;
    if (watched == m_owner.windowHandle() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (frameGeometry(m_owner) != m_ownerFrame)
            place();
    } else if (watched == m_dialog.windowHandle() && event->type() == QEvent::Move) {
        dialogMoved();
    }
    return false;
}
