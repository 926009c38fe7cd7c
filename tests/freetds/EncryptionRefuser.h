#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <thread>

// A TDS server on 127.0.0.1 of the test's own, on any free port, that answers the client's
// PRELOGIN with "encryption not supported" and keeps whatever the client sends after it.
class EncryptionRefuser {
public:
    EncryptionRefuser();
    ~EncryptionRefuser();
    EncryptionRefuser(const EncryptionRefuser&) = delete;
    EncryptionRefuser& operator=(const EncryptionRefuser&) = delete;

    bool isListening() const { return m_socket != -1; }
    quint16 port() const { return m_port; }
    // Each ends the listening: whether a PRELOGIN came and was answered, and what followed it.
    bool preloginAnswered();
    QByteArray afterPrelogin();

private:
    void serve(std::intptr_t connection);

    std::intptr_t m_socket = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    bool m_answered = false;
    QByteArray m_after;
};
