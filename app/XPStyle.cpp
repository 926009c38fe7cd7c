/*
 * Wraps one Windows call, compiled in only on that platform.
 */
#include "app/XPStyle.h"

#ifdef _WIN32
#include <windows.h>

#include <commctrl.h>
#endif

namespace XPStyle {

// The leading :: reaches the Windows function; without it this one would call itself.
void InitCommonControls()
{
#ifdef _WIN32
    ::InitCommonControls();
#endif
}

} // namespace XPStyle
