#include "ui/common/CloseRequest.h"

#include "ui/common/ProcessEnd.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Set while a wait lets the close box end the process.
bool closeEndsProcess = false;
QtMessageHandler nextHandler = nullptr;

// Whether the X server still takes connections.
bool displayAnswers()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return answers;
}

// Qt reports its broken X connection with this warning and then ends the process through
// exit(), whose static destructors would run under the driver call still running on its own
// thread: the process ends here instead, before anything is destroyed. The window manager that
// ended the connection did so for the close box; only a server that has gone is worth a word.
void endWhereTheConnectionBreaks(QtMsgType type, const QMessageLogContext& context,
                                 const QString& message)
{
    if (closeEndsProcess && type == QtWarningMsg &&
        message.startsWith(QLatin1String("The X11 connection broke"))) {
        if (displayAnswers())
            endAsAsked();
        nextHandler(type, context, message);
        endProcessNow(EXIT_FAILURE);
    }
    nextHandler(type, context, message);
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

// Qt's X11 layer holds the window manager's close request (WM_DELETE_WINDOW) with the user's
// input, before any native event filter sees it. So for the wait the window stops offering that
// request: a window manager ends the X connection of a program that takes none when its close
// box is pressed, and Qt then ends the process.
class CloseRequest::Watch {
public:
    Watch(xcb_connection_t* connection, xcb_window_t window)
        : m_connection(connection), m_window(window),
          m_protocols(atomNamed(connection, "WM_PROTOCOLS"))
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, m_protocols, XCB_ATOM_ATOM, 0, 64),
            nullptr);
        if (reply) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            m_offered.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
            std::free(reply);
        }
        std::vector<xcb_atom_t> duringWait = m_offered;
        std::erase(duringWait, atomNamed(connection, "WM_DELETE_WINDOW"));
        setProtocols(duringWait);
        nextHandler = qInstallMessageHandler(endWhereTheConnectionBreaks);
        closeEndsProcess = true;
    }

    ~Watch()
    {
        closeEndsProcess = false;
        qInstallMessageHandler(nextHandler);
        setProtocols(m_offered);
    }

    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    void setProtocols(const std::vector<xcb_atom_t>& protocols)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_protocols,
                            XCB_ATOM_ATOM, 32, std::uint32_t(protocols.size()), protocols.data());
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    xcb_atom_t m_protocols;
    std::vector<xcb_atom_t> m_offered;
};

CloseRequest::CloseRequest(const QWidget& window)
{
    // Other platforms (Wayland, offscreen, which may answer for X11 without a connection) keep
    // the request with the held input.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.internalWinId())
        return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        m_watch = std::make_unique<Watch>(x11->connection(), xcb_window_t(window.internalWinId()));
}

CloseRequest::~CloseRequest() = default;
