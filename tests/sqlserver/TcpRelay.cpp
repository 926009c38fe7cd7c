/*
 * Relays TCP connections on one background thread, which the constructor starts and the destructor
 * stops and joins. In each round the thread waits on the listening socket and on both ends of the
 * open connections, appends what arrives to one of two buffers and then sends it on to the other
 * end. The list of connections belongs to that thread alone; the buffers are shared, so m_lock
 * guards them, and a test may ask for copies while traffic is still flowing.
 */
#include "TcpRelay.h"

#include <vector>

namespace {

// One connection relayed: the program's end and the server's.
struct Connection {
    LoopbackSocket::Handle program;
    LoopbackSocket::Handle server;
};

constexpr int stopCheckMilliseconds = 20;

} // namespace

TcpRelay::TcpRelay(quint16 serverPort, quint32 address)
    : m_socket(LoopbackSocket::bound(true, 0, address))
{
    // Without a listening socket no thread starts and port() stays 0, so a test asks isListening()
    // first.
    if (!isListening())
        return;
    m_port = LoopbackSocket::localPort(m_socket);
    m_thread = std::thread([this, serverPort] { relay(serverPort); });
}

TcpRelay::~TcpRelay()
{
    // The flag comes before the join, which waits for it, and the join before the close, so that
    // the thread never uses a closed socket.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (isListening())
        LoopbackSocket::close(m_socket);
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
        // The listening socket is at index 0, connection i at 1 + 2i (program) and 2 + 2i
        // (server): connection 1 has 3 and 4.
        std::vector<LoopbackSocket::Handle> sockets{m_socket};
        for (const Connection& connection : connections) {
            sockets.push_back(connection.program);
            sockets.push_back(connection.server);
        }
        // The timeout lets an idle relay look at m_stop again.
        const std::vector<bool> ready = LoopbackSocket::readable(sockets, stopCheckMilliseconds);
        std::vector<Connection> open;
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection connection = connections[i];
            bool ended = false;
            for (const bool fromProgram : {true, false}) {
                if (ended || !ready[1 + 2 * i + (fromProgram ? 0 : 1)])
                    continue;
                const LoopbackSocket::Handle from =
                    fromProgram ? connection.program : connection.server;
                const LoopbackSocket::Handle to =
                    fromProgram ? connection.server : connection.program;
                char data[16384];
                const qint64 size = LoopbackSocket::receive(from, data, sizeof(data));
                if (size > 0) {
                    const std::lock_guard hold(m_lock);
                    (fromProgram ? m_toServer : m_toProgram).append(data, size);
                }
                // Nothing received or a failed send ends the connection both ways.
                ended = size <= 0 || !LoopbackSocket::sendAll(to, data, size);
            }
            if (ended) {
                LoopbackSocket::close(connection.program);
                LoopbackSocket::close(connection.server);
            } else {
                open.push_back(connection);
            }
        }
        // A new connection joins after this, since ready fits the list as it was before the wait.
        connections = std::move(open);
        if (ready[0]) {
            const LoopbackSocket::Handle program = LoopbackSocket::accept(m_socket);
            const LoopbackSocket::Handle server = program != LoopbackSocket::none
                                                      ? LoopbackSocket::connected(serverPort)
                                                      : LoopbackSocket::none;
            if (server != LoopbackSocket::none)
                connections.push_back({program, server});
            else if (program != LoopbackSocket::none)
                LoopbackSocket::close(program);
        }
    }
    for (const Connection& connection : connections) {
        LoopbackSocket::close(connection.program);
        LoopbackSocket::close(connection.server);
    }
}
