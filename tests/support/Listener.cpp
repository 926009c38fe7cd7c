#include "Listener.h"

#include "LoopbackSocket.h"

#include <utility>

Listener::Listener(Mode mode, quint16 port, quint32 address)
    : m_socket(LoopbackSocket::bound(true, port, address))
{
    m_port = LoopbackSocket::localPort(m_socket);
    if (m_socket == LoopbackSocket::none || m_port == 0)
        qFatal("cannot open a loopback port");
    // The kernel completes connections to a listening socket even though nobody accepts them.
    if (mode == Mode::Closed)
        LoopbackSocket::close(std::exchange(m_socket, LoopbackSocket::none));
}

Listener::~Listener()
{
    if (m_socket != LoopbackSocket::none)
        LoopbackSocket::close(m_socket);
}
