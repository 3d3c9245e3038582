#pragma once
// Choosing the display backend at start-up. A platform offers its real backends as a list
// (backends/backend_list.h); each entry says whether it can open on this machine by trying
// to, the first that opens wins, and a start where none does says what each one lacked. The
// program above names none of them.
#include <memory>
#include <span>
#include <string>

#include "toolkit/backend.h"

namespace toolkit {

struct BackendChoice {
  const char* name;  // for the people reading the code and the tests: "x11", "win32"
  // The backend, when it can open here; else null, with `lacked` set to what this machine
  // lacks for it, in a few words a user can act on (cannot open the X display ":5": no X server there, ...).
  std::unique_ptr<DisplayBackend> (*open)(std::string& lacked);
};

// Tries `choices` in order and returns the first backend that opens; the later ones are not
// tried. Null when none opens (or there are none), and then `report` holds what each one
// lacked, in order, separated by "; ".
std::unique_ptr<DisplayBackend> OpenFirstBackend(std::span<const BackendChoice> choices, std::string& report);

}  // namespace toolkit
