/*
 * Opens the Win32 backend as a plain DisplayBackend; on failure returns null with the reason in
 * `lacked`, untouched on success.
 */
#include "toolkit/backends/win32/win32_choice.h"

#include "toolkit/backends/win32/win32_backend.h"

namespace toolkit {

std::unique_ptr<DisplayBackend> OpenWin32Display(std::string& lacked) {
  std::unique_ptr<Win32Backend> display = Win32Backend::Open();
  if (!display) lacked = "cannot register the window class of the program's windows";
  return display;
}

}  // namespace toolkit
