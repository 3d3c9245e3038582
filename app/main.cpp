// orvane: the memory monitor on the user's X11 display.
#include <csignal>
#include <cstdio>

#include "app/frm_main.h"
#include "platform/linux/linux_services.h"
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

}  // namespace

int main() {
  EndOnSignal(SIGTERM);
  EndOnSignal(SIGINT);
  auto display = toolkit::X11Backend::Open(nullptr);
  if (!display) {
    std::fprintf(stderr, "orvane: cannot open the X display (is DISPLAY set?)\n");
    return 1;
  }
  platform::LinuxServices system;
  toolkit::Application app(*display);
  frmMain form(system);
  return app.Run(form);
}
