#pragma once
// The main window's label colours, shared by the window's layout and the links' rest state.
#include "toolkit/colour.h"

namespace label_colours {

inline constexpr toolkit::Colour kText = 0x404040;  // RGB(64, 64, 64)
inline constexpr toolkit::Colour kBlue = 0xFF0000;  // RGB(0, 0, 255)

}  // namespace label_colours
