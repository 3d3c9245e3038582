#pragma once
// The real displays the platform built for offers, in the order start-up tries them. The build
// writes the list (backend_list.cpp.in) from the platform's list in CMakeLists.txt here: a new
// backend is a folder of its own beside the others and an entry in that list.
#include <span>

#include "toolkit/backend_choice.h"

namespace toolkit {

std::span<const BackendChoice> PlatformBackends();

}  // namespace toolkit
