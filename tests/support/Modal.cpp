/*
 * Answers modal windows from timers, because the code that opens one blocks in its event loop
 * until it closes. A handler is armed before the step that opens the window and runs once.
 */
#include "Modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <vector>

namespace Modal {

namespace {

// A QPointer turns null when its timer deletes itself, so disarm() cannot delete one twice.
std::vector<QPointer<QTimer>>& armed()
{
    static std::vector<QPointer<QTimer>> timers;
    return timers;
}

void whenModal(std::function<bool(QWidget&)> wanted, std::function<void(QWidget&)> handle)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, wanted, handle] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !wanted(*modal))
            return;
        // Stopped before handling, since the handler may run an event loop in which another tick
        // would handle the window again.
        timer->stop();
        timer->deleteLater();
        handle(*modal);
    });
    timer->start();
    armed().push_back(timer);
}

} // namespace

void whenShown(const QString& objectName, std::function<void(QWidget&)> handle)
{
    whenModal([objectName](QWidget& window) { return window.objectName() == objectName; },
              std::move(handle));
}

void acceptMessage(Message& message)
{
    whenModal([](QWidget& window) { return qobject_cast<QMessageBox*>(&window) != nullptr; },
              [&message](QWidget& window) {
                  // The message must outlive the timer. It is filled before the click, which
                  // closes the box.
                  auto* box = qobject_cast<QMessageBox*>(&window);
                  message.shown = true;
                  message.icon = box->icon();
                  message.text = box->text();
                  message.title = box->windowTitle();
                  box->button(QMessageBox::Ok)->click();
              });
}

void disarm()
{
    for (const QPointer<QTimer>& timer : armed())
        delete timer.data();
    armed().clear();
}

} // namespace Modal
