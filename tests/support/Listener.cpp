#include "Listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

Listener::Listener(Mode mode)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("cannot open a loopback port");
    m_port = ntohs(address.sin_port);
    // The kernel completes connections to a listening socket even though nobody accepts them.
    if (mode == Mode::Silent)
        ::listen(m_socket, 16);
    else
        ::close(std::exchange(m_socket, -1));
}

Listener::~Listener()
{
    if (m_socket >= 0)
        ::close(m_socket);
}
