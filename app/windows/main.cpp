// orvane.exe: the memory monitor on the Windows desktop.
#include <string>

#include "app/frm_main.h"
#include "platform/windows/windows_services.h"
#include "toolkit/application.h"
#include "toolkit/backends/backend_list.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // A program without a console: a start with no display has no one to tell why.
  std::string lacked;
  auto display = toolkit::OpenFirstBackend(toolkit::PlatformBackends(), lacked);
  if (!display) return 1;
  platform::WindowsServices system;
  toolkit::Application app(*display);
  frmMain form(system);
  return app.Run(form);
}
