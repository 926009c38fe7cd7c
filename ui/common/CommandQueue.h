#pragma once

#include <functional>

// One command at a time: while a call waits on the driver, a command (from a menu, a button, a
// shortcut, an accessibility action, a desktop's D-Bus menu or a timer) is held and carried out
// once the call has returned, in the order the commands came, as a held click would be. Input
// held back by the wait never reaches the commands; these senders would.
namespace CommandQueue {

// Carries the command out now, or after the waits and the commands held before it.
void carryOut(std::function<void()> command);

// While one lives, commands are held.
class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

} // namespace CommandQueue
