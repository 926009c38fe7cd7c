#pragma once

class QWidget;

// The window's close box pressed as the platform reports it to the program, the other ways the
// platform asks a program to end, and the platform's own question whether the window still
// answers.
namespace CloseBox {

void press(const QWidget& window);
// The close a task manager posts to the window (taskkill without /F); Windows only.
void postClose(const QWidget& window);
// The end of the user's session, as the platform tells the application of it.
void endSession(const QWidget& window);
// Asks from a thread of its own, as the system does, and prints "answers" or "hung" once
// answered: the window's thread must be left free meanwhile.
void askWhetherItAnswers(const QWidget& window);

} // namespace CloseBox
