#pragma once

class QWidget;

// The window's close box pressed as the platform reports it to the program.
namespace CloseBox {

void press(const QWidget& window);

} // namespace CloseBox
