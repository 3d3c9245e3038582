#pragma once
// Properties a window manager publishes on the root window, written by the test as a manager
// would (no tool writes a WINDOW-typed property). Xlib stays in root_properties.cpp: its
// macros would clash with the rest of the support code.
#include <string>

namespace e2e {

// Sets _NET_SUPPORTING_WM_CHECK (the root itself, which then names itself as a running
// manager's check window does, or a window that does not exist, as a manager that has gone
// leaves it) and _NET_WORKAREA for one desktop. False when the display cannot be opened.
bool PublishWorkArea(const std::string& display, bool manager_running, const long (&area)[4]);

}  // namespace e2e
