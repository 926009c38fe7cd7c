#pragma once

namespace XPStyle {

// Asks Windows for the visual-style common controls; elsewhere there is nothing to prepare.
void InitCommonControls();

} // namespace XPStyle
