/*
 * Implements the loopback sockets on the BSD calls. Addresses and ports cross the interface in
 * host byte order and are turned to network order inside. bound(), connected() and accept() give
 * the caller a handle to end with close(), or none.
 */
#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LoopbackSocket {

// The chain stops at the first step that fails; UDP passes over the option and listen().
Handle bound(bool stream, quint16 port, quint32 address)
{
    const int socket = ::socket(AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM, 0);
    const int on = 1;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address);
    where.sin_port = htons(port);
    // A TCP port the test closed a moment ago may still hold connections in TIME_WAIT; a UDP
    // port must not be shared, which the same option would allow.
    if (socket >= 0 &&
        (!stream || ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0) &&
        ::bind(socket, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0 &&
        (!stream || ::listen(socket, 16) == 0))
        return socket;
    // Without this, a port that cannot be had would leak a descriptor.
    if (socket >= 0)
        ::close(socket);
    return none;
}

// Tells which port the kernel chose when bound() was given 0. A result of 0 means failure, as for
// the handle none.
quint16 localPort(Handle socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (::getsockname(int(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

bool readable(Handle socket, int milliseconds)
{
    pollfd wait{int(socket), POLLIN, 0};
    // A hang-up or error counts as readable too; a timeout (0) and a failed poll (-1) both give
    // false.
    return ::poll(&wait, 1, milliseconds) == 1;
}

std::vector<bool> readable(const std::vector<Handle>& sockets, int milliseconds)
{
    std::vector<pollfd> waits;
    for (const Handle socket : sockets)
        waits.push_back({int(socket), POLLIN, 0});
    std::vector<bool> ready(sockets.size(), false);
    // ready[i] belongs to sockets[i]. Any event bit counts, since a closed connection may report
    // POLLHUP; on timeout all stay false.
    if (::poll(waits.data(), waits.size(), milliseconds) > 0)
        for (size_t i = 0; i < waits.size(); ++i)
            ready[i] = waits[i].revents != 0;
    return ready;
}

Handle connected(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(loopback);
    where.sin_port = htons(port);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return none;
}

bool sendAll(Handle socket, const char* data, qint64 size)
{
    while (size > 0) {
        // May take only part: of 10 bytes with 6 sent, the next round sends 4. MSG_NOSIGNAL turns
        // a closed peer into an error where SIGPIPE would end the process.
        const ssize_t sent = ::send(int(socket), data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

Handle accept(Handle socket)
{
    const int connection = ::accept(int(socket), nullptr, nullptr);
    return connection < 0 ? none : connection;
}

qint64 receive(Handle socket, char* data, qint64 size)
{
    // Gives 0 once the other end has closed, a negative number on error, and possibly fewer bytes
    // than size.
    return ::recv(int(socket), data, size_t(size), 0);
}

qint64 receiveFrom(Handle socket, char* data, qint64 size, Peer& peer)
{
    sockaddr_in client{};
    socklen_t length = sizeof(client);
    const ssize_t received = ::recvfrom(int(socket), data, size_t(size), 0,
                                        reinterpret_cast<sockaddr*>(&client), &length);
    // Written even when receiving failed, then as address 0 and port 0, so look at the result
    // first.
    peer = {ntohl(client.sin_addr.s_addr), ntohs(client.sin_port)};
    return received;
}

void sendTo(Handle socket, const char* data, qint64 size, const Peer& peer)
{
    sockaddr_in client{};
    client.sin_family = AF_INET;
    client.sin_addr.s_addr = htonl(peer.address);
    client.sin_port = htons(peer.port);
    ::sendto(int(socket), data, size_t(size), 0, reinterpret_cast<sockaddr*>(&client),
             sizeof(client));
}

void close(Handle socket)
{
    ::close(int(socket));
}

} // namespace LoopbackSocket
