/*
 * Plays a TDS server that cannot encrypt. The constructor binds a loopback socket and starts a
 * thread that serves one connection at a time: it answers the PRELOGIN, then gathers what the
 * client sends next. The results are plain members written by that thread, so both queries stop
 * and join it before they read them.
 */
#include "EncryptionRefuser.h"

#include "LoopbackSocket.h"

namespace {

constexpr int stopCheckMilliseconds = 20;
constexpr int packetWaitMilliseconds = 3000;
// A client that sent what it had waits for an answer: this much silence ends the recording.
constexpr int silenceMilliseconds = 500;
constexpr char preloginPacket = 0x12;
constexpr char responsePacket = 0x04;

// A PRELOGIN answer: version 16.0, and encryption 0x02, "not supported".
QByteArray refusingAnswer()
{
    // Each entry is a token, a two-byte offset and a two-byte length, high byte first. The version
    // sits at 11 for 6 bytes, encryption at 17 for 1, so data is 18 bytes and length 26. The
    // explicit sizes keep the embedded NULs.
    const QByteArray options("\x00\x00\x0b\x00\x06"
                             "\x01\x00\x11\x00\x01"
                             "\xff",
                             11);
    const QByteArray data = options + QByteArray("\x10\x00\x03\xe8\x00\x00", 6) + char(0x02);
    const int length = 8 + int(data.size());
    return QByteArray(1, responsePacket) + char(0x01) + char(length >> 8) + char(length & 0xff) +
           QByteArray("\x00\x00\x01\x00", 4) + data;
}

} // namespace

EncryptionRefuser::EncryptionRefuser() : m_socket(LoopbackSocket::bound(true, 0))
{
    if (!isListening())
        return;
    m_port = LoopbackSocket::localPort(m_socket);
    m_thread = std::thread([this] {
        while (!m_stop) {
            if (!LoopbackSocket::readable(m_socket, stopCheckMilliseconds))
                continue;
            const auto connection = LoopbackSocket::accept(m_socket);
            if (connection == LoopbackSocket::none)
                continue;
            serve(connection);
            LoopbackSocket::close(connection);
        }
    });
}

void EncryptionRefuser::serve(std::intptr_t connection)
{
    char packet[8192];
    if (!LoopbackSocket::readable(connection, packetWaitMilliseconds))
        return;
    const qint64 length = LoopbackSocket::receive(connection, packet, sizeof(packet));
    if (length < 8 || packet[0] != preloginPacket)
        return;
    const QByteArray answer = refusingAnswer();
    if (!LoopbackSocket::sendAll(connection, answer.constData(), answer.size()))
        return;
    m_answered = true;
    while (LoopbackSocket::readable(connection, silenceMilliseconds)) {
        const qint64 more = LoopbackSocket::receive(connection, packet, sizeof(packet));
        if (more <= 0)
            return;
        m_after += QByteArray(packet, more);
    }
}

EncryptionRefuser::~EncryptionRefuser()
{
    preloginAnswered();
    if (isListening())
        LoopbackSocket::close(m_socket);
}

bool EncryptionRefuser::preloginAnswered()
{
    // The flag is looked at between connections, so a recording under way is finished first. Later
    // calls find nothing to join, and the destructor can then close a socket no thread is polling.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_answered;
}

QByteArray EncryptionRefuser::afterPrelogin()
{
    preloginAnswered();
    return m_after;
}
