#include "CloseBox.h"

#include <QtGlobal>

namespace CloseBox {

// The tests' windows are offscreen here, without a window manager to ask.
void press(const QWidget&)
{
    qFatal("No close box to press on an offscreen window");
}

void askWhetherItAnswers(const QWidget&)
{
    qFatal("No system to ask about an offscreen window");
}

} // namespace CloseBox
