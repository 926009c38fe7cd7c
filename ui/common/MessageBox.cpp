/*
 * Shows the program's modal messages, after running a replaceable step on each text.
 */
#include "ui/common/MessageBox.h"

namespace {

std::function<void(const QString&)>& beforeEachMessage()
{
    static std::function<void(const QString&)> step;
    return step;
}

} // namespace

void showMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text)
{
    // An unset function tests false and is passed over; a step that throws leaves before the box
    // exists.
    if (const auto& step = beforeEachMessage())
        step(text);
    QMessageBox box(icon, QStringLiteral("Sarvelo"), text, QMessageBox::Ok, owner);
    box.exec();
}

void setBeforeEachMessage(std::function<void(const QString& text)> step)
{
    beforeEachMessage() = std::move(step);
}
