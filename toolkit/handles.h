#pragma once
#include <cstdint>

namespace toolkit {
// A window handle: each form and each windowed control has its own; 0 is none.
using HWND = std::uintptr_t;
}  // namespace toolkit
