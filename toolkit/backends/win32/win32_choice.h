#pragma once
// The Win32 backend as an entry of the platform's backend list. No <windows.h> here.
#include <memory>
#include <string>

#include "toolkit/backend.h"

namespace toolkit {

// The Win32 window system; null when the program's window class cannot be registered.
std::unique_ptr<DisplayBackend> OpenWin32Display(std::string& lacked);

}  // namespace toolkit
