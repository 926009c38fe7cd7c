#pragma once

#include <QMessageBox>
#include <functional>

// A modal message with an OK button, titled with the application's name like every message
// of the program.
void showMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text);

// A step run with each message's text before its box is made; the program sets none. A box
// that cannot be shown (out of memory, say) cannot be brought about from outside, so a test
// sets a step that throws, to see what a command does when its message fails.
void setBeforeEachMessage(std::function<void(const QString& text)> step);
