#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <thread>

// A TCP port on 127.0.0.1 of the test's own (0: any free one) that takes every connection,
// keeps the first packet of the first one and closes each.
class TcpRecorder {
public:
    explicit TcpRecorder(quint16 port);
    ~TcpRecorder();
    TcpRecorder(const TcpRecorder&) = delete;
    TcpRecorder& operator=(const TcpRecorder&) = delete;

    bool isListening() const { return m_socket != -1; }
    quint16 port() const { return m_port; }
    // Ends the listening; empty when nobody connected.
    QByteArray firstPacket();

private:
    std::intptr_t m_socket = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    QByteArray m_first;
};

// The SQL Server browser service on 127.0.0.1:1434: it answers a client's question for an
// instance's port with the given TCP port, and keeps the instance name it was asked for.
class Browser {
public:
    explicit Browser(quint16 instancePort);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    bool isListening() const { return m_socket != -1; }
    // Ends the listening; empty when nobody asked.
    QByteArray instanceAsked();

private:
    std::intptr_t m_socket = -1;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    QByteArray m_instance;
};
