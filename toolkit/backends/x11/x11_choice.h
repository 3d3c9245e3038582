#pragma once
// The X11 backend as an entry of the platform's backend list.
#include <memory>
#include <string>

#include "toolkit/backend.h"

namespace toolkit {

// The display $DISPLAY names; null when there is none to connect to or it cannot show our
// pixels, and `lacked` says which display and what went wrong. While it waits for the server,
// a termination request (SIGTERM, SIGINT) ends the process with status 1 and a line saying so.
std::unique_ptr<DisplayBackend> OpenX11Display(std::string& lacked);

}  // namespace toolkit
