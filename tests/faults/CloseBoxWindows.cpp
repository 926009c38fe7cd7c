#include "CloseBox.h"

#include <QWidget>
#include <windows.h>

namespace CloseBox {

// What a click on the close box, and Wine's answer to a window manager's close request, post.
void press(const QWidget& window)
{
    PostMessageW(reinterpret_cast<HWND>(window.winId()), WM_SYSCOMMAND, SC_CLOSE, 0);
}

} // namespace CloseBox
