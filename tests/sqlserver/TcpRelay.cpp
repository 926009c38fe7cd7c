#include "TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

int listeningSocket()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(0);
    if (socket >= 0 &&
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(socket, 16) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

int connectedSocket(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    if (socket >= 0 &&
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

bool sendAll(int socket, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// One connection relayed: the program's end and the server's.
struct Connection {
    int program;
    int server;
};

constexpr int stopCheckMilliseconds = 20;

} // namespace

TcpRelay::TcpRelay(quint16 serverPort) : m_socket(listeningSocket())
{
    if (!isListening())
        return;
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, serverPort] { relay(serverPort); });
}

TcpRelay::~TcpRelay()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

QByteArray TcpRelay::toServer() const
{
    const std::lock_guard hold(m_lock);
    return m_toServer;
}

QByteArray TcpRelay::toProgram() const
{
    const std::lock_guard hold(m_lock);
    return m_toProgram;
}

// Bytes are kept before they are passed on, so that whatever the program has received is
// already kept when it gets it.
void TcpRelay::relay(quint16 serverPort)
{
    std::vector<Connection> connections;
    while (!m_stop) {
        std::vector<pollfd> waits{{m_socket, POLLIN, 0}};
        for (const Connection& connection : connections) {
            waits.push_back({connection.program, POLLIN, 0});
            waits.push_back({connection.server, POLLIN, 0});
        }
        if (::poll(waits.data(), waits.size(), stopCheckMilliseconds) <= 0)
            continue;
        std::vector<Connection> open;
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection connection = connections[i];
            bool ended = false;
            for (const bool fromProgram : {true, false}) {
                if (ended || !waits[1 + 2 * i + (fromProgram ? 0 : 1)].revents)
                    continue;
                const int from = fromProgram ? connection.program : connection.server;
                const int to = fromProgram ? connection.server : connection.program;
                char data[16384];
                const ssize_t size = ::recv(from, data, sizeof(data), 0);
                if (size > 0) {
                    const std::lock_guard hold(m_lock);
                    (fromProgram ? m_toServer : m_toProgram).append(data, size);
                }
                ended = size <= 0 || !sendAll(to, data, size);
            }
            if (ended) {
                ::close(connection.program);
                ::close(connection.server);
            } else {
                open.push_back(connection);
            }
        }
        connections = std::move(open);
        if (waits[0].revents & POLLIN) {
            const int program = ::accept(m_socket, nullptr, nullptr);
            const int server = program >= 0 ? connectedSocket(serverPort) : -1;
            if (server >= 0)
                connections.push_back({program, server});
            else if (program >= 0)
                ::close(program);
        }
    }
    for (const Connection& connection : connections) {
        ::close(connection.program);
        ::close(connection.server);
    }
}
