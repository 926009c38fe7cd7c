/*
 * Runs a test's step from a zero-interval timer, on those turns of the event loop that find the
 * result list hidden, and drops the timer once the step returns true.
 */
#include "FillYield.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace FillYield {

void atEach(const QWidget& form, std::function<bool()> step)
{
    const auto* list = form.findChild<const QWidget*>(QStringLiteral("lvResult"));
    if (!list)
        qFatal("The query window has no lvResult");
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, list, step = std::move(step)] {
        if (list->isVisible())
            return;
        if (step()) {
            timer->stop();
            // Deleted later, since the timer is still emitting its timeout here.
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace FillYield
