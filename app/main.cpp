// orvane: the memory monitor on the user's X11 display.
#include <cstdio>

#include "app/frm_main.h"
#include "platform/linux/linux_services.h"
#include "toolkit/application.h"
#include "toolkit/backends/x11/x11_backend.h"

int main() {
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
