#pragma once

#include <QtGlobal>
#include <cstdint>

// A loopback TCP port of the test's own. Listening, it takes connections and never answers;
// closed, nothing listens on its port.
class Listener {
public:
    enum class Mode { Silent, Closed };
    explicit Listener(Mode mode);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    quint16 port() const { return m_port; }

private:
    std::intptr_t m_socket = -1;
    quint16 m_port = 0;
};
