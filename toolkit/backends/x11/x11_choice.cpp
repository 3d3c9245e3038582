/*
 * Opens the X11 backend on the default display and, on failure, turns Open's reason code into a
 * sentence in `lacked`, which success leaves untouched.
 */
#include "toolkit/backends/x11/x11_choice.h"

#include "toolkit/backends/x11/x11_backend.h"

namespace toolkit {

std::unique_ptr<DisplayBackend> OpenX11Display(std::string& lacked) {
  X11Backend::OpenError why = X11Backend::OpenError::kNone;
  std::unique_ptr<X11Backend> display = X11Backend::Open(nullptr, &why);
  if (display) return display;
  if (why == X11Backend::OpenError::kNoTrueColor) {
    lacked = "the X display offers no TrueColor visual to show the window with (its default visual is not "
             "TrueColor and it has none of 24 bits)";
  } else {
    // Open's only other null return sets kNoDisplay.
    lacked = "cannot open the X display (is DISPLAY set?)";
  }
  return nullptr;
}

}  // namespace toolkit
