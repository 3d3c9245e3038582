// orvane: the memory monitor on the user's display, the first of the platform's backends that
// opens here.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "app/frm_main.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/child_reaper.h"
#include "platform/posix/standard_descriptors.h"
#include "toolkit/application.h"
#include "toolkit/backends/backend_list.h"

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
  std::string lacked;
  auto display = toolkit::OpenFirstBackend(toolkit::PlatformBackends(), lacked);
  if (!display) {
    std::fprintf(stderr, "orvane: %s\n", lacked.c_str());
    return 1;
  }
  platform::LinuxServices system;
  toolkit::Application app(*display);
  frmMain form(system);
  return app.Run(form);
}

}  // namespace

int main() {
  platform::posix::OpenStandardDescriptors();
  // Started by a shell that ran something in the background and then exec'd us, we are the
  // parent of what it left running, and nobody else will collect it.
  platform::spawn::AdoptInheritedChildren();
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
