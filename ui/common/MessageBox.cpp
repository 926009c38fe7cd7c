#include "ui/common/MessageBox.h"

void showMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QStringLiteral("Sarvelo"), text, QMessageBox::Ok, owner);
    box.exec();
}
