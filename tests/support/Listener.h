#pragma once

#include "LoopbackSocket.h"

#include <QtGlobal>
#include <cstdint>

// A loopback TCP port of the test's own (any free one, or the given port on the given loopback
// address). Listening, it takes connections and never answers; closed, nothing listens on it.
class Listener {
public:
    enum class Mode { Silent, Closed };
    explicit Listener(Mode mode, quint16 port = 0, quint32 address = LoopbackSocket::loopback);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    quint16 port() const { return m_port; }

private:
    std::intptr_t m_socket = -1;
    quint16 m_port = 0;
};
