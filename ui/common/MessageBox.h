#pragma once

#include <QMessageBox>

// A modal message with an OK button, titled with the application's name like every message
// of the program.
void showMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text);
