#pragma once
// The real displays the platform built for offers, in the order start-up tries them: one list
// per platform (backend_list_linux.cpp, backend_list_windows.cpp). A new backend is a folder
// of its own beside the others, and a line in its platform's list and in CMakeLists.txt here.
#include <span>

#include "toolkit/backend_choice.h"

namespace toolkit {

std::span<const BackendChoice> PlatformBackends();

}  // namespace toolkit
