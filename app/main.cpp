// orvane: the memory monitor on the user's X11 display.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

#include "app/frm_main.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/standard_descriptors.h"
#include "toolkit/application.h"
#include "toolkit/backends/x11/x11_backend.h"

namespace {

// A termination request ends the program the way the exit button does: the loop unwinds and
// the window goes away cleanly. No SA_RESTART, so a wait for the display returns at once.
void EndOnSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = [](int) { toolkit::Application::RequestEnd(); };
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

int Run() {
  toolkit::X11Backend::OpenError why = toolkit::X11Backend::OpenError::kNone;
  auto display = toolkit::X11Backend::Open(nullptr, &why);
  if (!display) {
    if (why == toolkit::X11Backend::OpenError::kNoTrueColor) {
      std::fputs("orvane: the X display offers no TrueColor visual to show the window with (its default "
                 "visual is not TrueColor and it has none of 24 bits)\n",
                 stderr);
    } else {
      std::fputs("orvane: cannot open the X display (is DISPLAY set?)\n", stderr);
    }
    return 1;
  }
  platform::LinuxServices system;
  toolkit::Application app(*display);
  frmMain form(system);
  return app.Run(form);
}

}  // namespace

int main() {
  platform::procfs::OpenStandardDescriptors();
  EndOnSignal(SIGTERM);
  EndOnSignal(SIGINT);
  // Memory that cannot be had (a tight address-space limit, say) ends the program with a line
  // that says so and status 1, never by an uncaught exception's abort. What the program has
  // shown goes with it: the unwinding takes the window down.
  try {
    return Run();
  } catch (const std::bad_alloc&) {
    std::fputs("orvane: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane: %s\n", e.what());
  }
  return 1;
}
