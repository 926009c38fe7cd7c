#include "ui/common/CommandQueue.h"

#include <QCoreApplication>
#include <deque>

namespace CommandQueue {

namespace {

int holds = 0;
std::deque<std::function<void()>> held;
bool releasePosted = false;

void releaseNext();

// Each held command is handed to the event loop on its own, as held input is: a command that
// yields, as a run's fill does, lets the next one in between two rows, as a click would.
void postRelease()
{
    if (releasePosted)
        return;
    releasePosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), releaseNext, Qt::QueuedConnection);
}

void releaseNext()
{
    releasePosted = false;
    // A wait that began meanwhile posts the release again as it ends.
    if (holds > 0 || held.empty())
        return;
    const std::function<void()> command = std::move(held.front());
    held.pop_front();
    if (!held.empty())
        postRelease();
    command();
}

} // namespace

void carryOut(std::function<void()> command)
{
    if (holds == 0 && held.empty()) {
        command();
        return;
    }
    held.push_back(std::move(command));
    if (holds == 0)
        postRelease();
}

Hold::Hold()
{
    ++holds;
}

Hold::~Hold()
{
    if (--holds == 0 && !held.empty())
        postRelease();
}

} // namespace CommandQueue
