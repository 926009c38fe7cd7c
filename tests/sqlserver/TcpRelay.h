#pragma once

#include "LoopbackSocket.h"

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <thread>

// A TCP port on 127.0.0.1 (or another loopback address) of the test's own that passes every
// connection on to a server's port on 127.0.0.1 and keeps every byte that crossed it, both ways:
// what a capture of the network between the program and the server would see.
class TcpRelay {
public:
    explicit TcpRelay(quint16 serverPort, quint32 address = LoopbackSocket::loopback);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    bool isListening() const { return m_socket != LoopbackSocket::none; }
    quint16 port() const { return m_port; }

    // The bytes of every connection so far, in the order they came, each way.
    QByteArray toServer() const;
    QByteArray toProgram() const;

private:
    void relay(quint16 serverPort);

    LoopbackSocket::Handle m_socket = LoopbackSocket::none;
    quint16 m_port = 0;
    std::atomic<bool> m_stop = false;
    mutable std::mutex m_lock;
    QByteArray m_toServer;
    QByteArray m_toProgram;
    std::thread m_thread;
};
