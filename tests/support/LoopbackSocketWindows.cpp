/*
 * Implements the same loopback sockets on Winsock. bound() and connected() start Winsock on first
 * use, so one of them has to come before the other calls, which work on the handles they or
 * accept() return. native() turns such a handle back into a SOCKET.
 */
#include "LoopbackSocket.h"

#include <winsock2.h>

namespace LoopbackSocket {

namespace {

// Winsock serves a process only between WSAStartup and WSACleanup; the tests keep it for life.
void startWinsock()
{
    // A local static is initialised once, even when several threads arrive together, so repeated
    // calls cost nothing. MAKEWORD(2, 2) asks for Winsock 2.2.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

// SOCKET is unsigned and INVALID_SOCKET has all bits set, so none (-1) converts to exactly that
// value.
SOCKET native(Handle socket)
{
    return SOCKET(socket);
}

} // namespace

Handle bound(bool stream, quint16 port, quint32 address)
{
    startWinsock();
    const SOCKET socket =
        ::socket(AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM, stream ? IPPROTO_TCP : IPPROTO_UDP);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address);
    where.sin_port = htons(port);
    // Windows binds a port whose connections linger in TIME_WAIT without being asked; its
    // SO_REUSEADDR would let another program take a port that is in use.
    if (socket != INVALID_SOCKET &&
        ::bind(socket, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0 &&
        (!stream || ::listen(socket, 16) == 0))
        return Handle(socket);
    // Reached when bind() or listen() failed; the socket would otherwise stay open with no handle
    // to it.
    if (socket != INVALID_SOCKET)
        ::closesocket(socket);
    return none;
}

quint16 localPort(Handle socket)
{
    sockaddr_in address{};
    int length = sizeof(address);
    if (::getsockname(native(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

bool readable(Handle socket, int milliseconds)
{
    // Errors and hang-ups are reported without being asked for, so they make the socket readable
    // as well.
    WSAPOLLFD wait{native(socket), POLLRDNORM, 0};
    return ::WSAPoll(&wait, 1, milliseconds) == 1;
}

std::vector<bool> readable(const std::vector<Handle>& sockets, int milliseconds)
{
    std::vector<WSAPOLLFD> waits;
    for (const Handle socket : sockets)
        waits.push_back({native(socket), POLLRDNORM, 0});
    std::vector<bool> ready(sockets.size(), false);
    // A timeout (0) or SOCKET_ERROR (-1) leaves all entries false; otherwise ready[i] answers for
    // sockets[i].
    if (::WSAPoll(waits.data(), ULONG(waits.size()), milliseconds) > 0)
        for (size_t i = 0; i < waits.size(); ++i)
            ready[i] = waits[i].revents != 0;
    return ready;
}

Handle connected(quint16 port)
{
    startWinsock();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(loopback);
    where.sin_port = htons(port);
    if (socket != INVALID_SOCKET &&
        ::connect(socket, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0)
        return Handle(socket);
    if (socket != INVALID_SOCKET)
        ::closesocket(socket);
    return none;
}

bool sendAll(Handle socket, const char* data, qint64 size)
{
    while (size > 0) {
        // Winsock takes the length as an int, so size must fit one. No flag is needed against
        // signals, which Windows does not raise for a closed peer.
        const int sent = ::send(native(socket), data, int(size), 0);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

Handle accept(Handle socket)
{
    const SOCKET connection = ::accept(native(socket), nullptr, nullptr);
    return connection == INVALID_SOCKET ? none : Handle(connection);
}

qint64 receive(Handle socket, char* data, qint64 size)
{
    // 0 means the other end has closed, and SOCKET_ERROR, which is -1, a failure.
    return ::recv(native(socket), data, int(size), 0);
}

qint64 receiveFrom(Handle socket, char* data, qint64 size, Peer& peer)
{
    sockaddr_in client{};
    int length = sizeof(client);
    // A datagram larger than the buffer is an error in Winsock and gives -1, where BSD sockets cut
    // it short and return the part that fits.
    const int received = ::recvfrom(native(socket), data, int(size), 0,
                                    reinterpret_cast<sockaddr*>(&client), &length);
    peer = {ntohl(client.sin_addr.s_addr), ntohs(client.sin_port)};
    return received;
}

void sendTo(Handle socket, const char* data, qint64 size, const Peer& peer)
{
    sockaddr_in client{};
    client.sin_family = AF_INET;
    // Undoes the ntohl() of receiveFrom(), so a Peer from there can be passed back unchanged.
    client.sin_addr.s_addr = htonl(peer.address);
    client.sin_port = htons(peer.port);
    ::sendto(native(socket), data, int(size), 0, reinterpret_cast<sockaddr*>(&client),
             sizeof(client));
}

void close(Handle socket)
{
    ::closesocket(native(socket));
}

} // namespace LoopbackSocket
