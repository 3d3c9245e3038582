#pragma once
#include "toolkit/application.h"

namespace toolkit {
// Dispatches every pending event of the application and returns.
inline void DoEvents() { Application::Current().DoEvents(); }
// Ends the program at once: no further handler runs.
[[noreturn]] inline void End() { Application::Current().End(); }
}  // namespace toolkit
