/*
 * Runs two small loopback servers, each with a worker thread that polls its socket until a stop
 * flag is set. The worker stores its result without a lock, so firstPacket and instanceAsked set
 * the flag and join the thread before they read it. Asking for the result therefore ends the
 * service. If the socket cannot be bound, no thread starts and the result stays empty.
 */
#include "Loopback.h"

#include "LoopbackSocket.h"

namespace {

// The longest an idle worker takes to notice the stop flag.
constexpr int stopCheckMilliseconds = 20;
constexpr int packetWaitMilliseconds = 5000;

} // namespace

TcpRecorder::TcpRecorder(quint16 port) : m_socket(LoopbackSocket::bound(true, port))
{
    if (!isListening())
        return;
    // With port 0 the system chose the number, so it is read back from the socket.
    m_port = LoopbackSocket::localPort(m_socket);
    m_thread = std::thread([this] {
        bool first = true;
        while (!m_stop) {
            if (!LoopbackSocket::readable(m_socket, stopCheckMilliseconds))
                continue;
            const auto connection = LoopbackSocket::accept(m_socket);
            if (connection == LoopbackSocket::none)
                continue;
            char packet[4096];
            if (first && LoopbackSocket::readable(connection, packetWaitMilliseconds)) {
                const qint64 length = LoopbackSocket::receive(connection, packet, sizeof(packet));
                // QByteArray takes a negative length as a request to look for a terminating zero,
                // so a failed receive is stored as length 0.
                m_first = QByteArray(packet, qMax<qint64>(length, 0));
            }
            // Cleared even when nothing arrived, so a later connection is not recorded as the
            // first.
            first = false;
            LoopbackSocket::close(connection);
        }
    });
}

TcpRecorder::~TcpRecorder()
{
    // The worker must be joined before its socket is closed; destroying a joinable thread would
    // also end the process.
    firstPacket();
    if (isListening())
        LoopbackSocket::close(m_socket);
}

QByteArray TcpRecorder::firstPacket()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_first;
}

Browser::Browser(quint16 instancePort) : m_socket(LoopbackSocket::bound(false, 1434))
{
    if (!isListening())
        return;
    m_thread = std::thread([this, instancePort] {
        while (!m_stop) {
            if (!LoopbackSocket::readable(m_socket, stopCheckMilliseconds))
                continue;
            char request[1024];
            LoopbackSocket::Peer client;
            const qint64 size =
                LoopbackSocket::receiveFrom(m_socket, request, sizeof(request), client);
            // A unicast request for one instance: 0x04, then the name ending in a zero byte.
            if (size < 2 || request[0] != 0x04)
                continue;
            m_instance = QByteArray(request + 1, qstrnlen(request + 1, size_t(size - 1)));
            const QByteArray data = "ServerName;SARVELO;InstanceName;" + m_instance +
                                    ";IsClustered;No;Version;16.0.1000.6;tcp;" +
                                    QByteArray::number(instancePort) + ";;";
            // The length goes low byte first: 300 bytes of data give 0x2c, 0x01.
            const QByteArray answer =
                QByteArray(1, 0x05) + char(data.size() & 0xff) + char(data.size() >> 8) + data;
            LoopbackSocket::sendTo(m_socket, answer.constData(), answer.size(), client);
        }
    });
}

Browser::~Browser()
{
    instanceAsked();
    if (isListening())
        LoopbackSocket::close(m_socket);
}

QByteArray Browser::instanceAsked()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_instance;
}
