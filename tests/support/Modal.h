#pragma once

#include <QWidget>
#include <functional>

// Modal dialogs and message boxes are real and block in their own event loop, so a test
// arms a timer before the call that opens one; the timer hands the window over once it is
// the active modal window.
namespace Modal {

void whenShown(const QString& objectName, std::function<void(QWidget&)> handle);

struct Message {
    int icon = -1;
    QString text;
    QString title;
    bool shown = false;
};
// Arms the timer for the next message box: records icon, title and text, then presses OK.
void acceptMessage(Message& message);

// Stops every timer still waiting, for a command that may or may not have shown its window.
void disarm();

} // namespace Modal
