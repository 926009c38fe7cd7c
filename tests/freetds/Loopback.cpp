#include "Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket bound to 127.0.0.1:port, or -1 when the port cannot be had.
int boundSocket(int type, quint16 port)
{
    const int socket = ::socket(AF_INET, type, 0);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // A TCP port the test closed a moment ago may still hold connections in TIME_WAIT; a UDP
    // port must not be shared, which the same option would allow.
    if (socket >= 0 &&
        (type != SOCK_STREAM ||
         ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0) &&
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        (type != SOCK_STREAM || ::listen(socket, 16) == 0))
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

bool readable(int socket, int milliseconds)
{
    pollfd wait{socket, POLLIN, 0};
    return ::poll(&wait, 1, milliseconds) == 1;
}

constexpr int stopCheckMilliseconds = 20;
constexpr int packetWaitMilliseconds = 5000;

} // namespace

TcpRecorder::TcpRecorder(quint16 port) : m_socket(boundSocket(SOCK_STREAM, port))
{
    if (!isListening())
        return;
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] {
        bool first = true;
        while (!m_stop) {
            if (!readable(m_socket, stopCheckMilliseconds))
                continue;
            const int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection < 0)
                continue;
            char packet[4096];
            if (first && readable(connection, packetWaitMilliseconds)) {
                const ssize_t length = ::recv(connection, packet, sizeof(packet), 0);
                m_first = QByteArray(packet, qMax<ssize_t>(length, 0));
            }
            first = false;
            ::close(connection);
        }
    });
}

TcpRecorder::~TcpRecorder()
{
    firstPacket();
    if (m_socket >= 0)
        ::close(m_socket);
}

QByteArray TcpRecorder::firstPacket()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_first;
}

Browser::Browser(quint16 instancePort) : m_socket(boundSocket(SOCK_DGRAM, 1434))
{
    if (!isListening())
        return;
    m_thread = std::thread([this, instancePort] {
        while (!m_stop) {
            if (!readable(m_socket, stopCheckMilliseconds))
                continue;
            char request[1024];
            sockaddr_in client{};
            socklen_t length = sizeof(client);
            const ssize_t size = ::recvfrom(m_socket, request, sizeof(request), 0,
                                            reinterpret_cast<sockaddr*>(&client), &length);
            // A unicast request for one instance: 0x04, then the name ending in a zero byte.
            if (size < 2 || request[0] != 0x04)
                continue;
            m_instance = QByteArray(request + 1, qstrnlen(request + 1, size - 1));
            const QByteArray data = "ServerName;SARVELO;InstanceName;" + m_instance +
                                    ";IsClustered;No;Version;16.0.1000.6;tcp;" +
                                    QByteArray::number(instancePort) + ";;";
            const QByteArray answer =
                QByteArray(1, 0x05) + char(data.size() & 0xff) + char(data.size() >> 8) + data;
            ::sendto(m_socket, answer.constData(), answer.size(), 0,
                     reinterpret_cast<sockaddr*>(&client), length);
        }
    });
}

Browser::~Browser()
{
    instanceAsked();
    if (m_socket >= 0)
        ::close(m_socket);
}

QByteArray Browser::instanceAsked()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_instance;
}
