#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

// Sockets on 127.0.0.1 through the system's own interface (BSD sockets or Winsock), for the
// tests' stand-in servers: a plain handle, so a thread of its own can wait on it.
namespace LoopbackSocket {

using Handle = std::intptr_t;
constexpr Handle none = -1;

// Where a datagram came from, to answer it.
struct Peer {
    quint32 address = 0;
    quint16 port = 0;
};

constexpr quint32 loopback = 0x7f000001;      // 127.0.0.1
constexpr quint32 otherLoopback = 0x7f000002; // 127.0.0.2, as much this machine's as the first

// A TCP socket listening on address:port, or a UDP one bound there (port 0: any free one);
// none when the port cannot be had.
Handle bound(bool stream, quint16 port, quint32 address = loopback);
quint16 localPort(Handle socket);
bool readable(Handle socket, int milliseconds);
// Which of the sockets have something to read or have been closed at the other end, after
// waiting up to the given time for the first.
std::vector<bool> readable(const std::vector<Handle>& sockets, int milliseconds);
// A TCP connection to 127.0.0.1:port, or none.
Handle connected(quint16 port);
bool sendAll(Handle socket, const char* data, qint64 size);
Handle accept(Handle socket);
qint64 receive(Handle socket, char* data, qint64 size);
qint64 receiveFrom(Handle socket, char* data, qint64 size, Peer& peer);
void sendTo(Handle socket, const char* data, qint64 size, const Peer& peer);
void close(Handle socket);

} // namespace LoopbackSocket
