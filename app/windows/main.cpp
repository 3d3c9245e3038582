// orvane.exe: the memory monitor on the Windows desktop.
#include "app/frm_main.h"
#include "platform/windows/windows_services.h"
#include "toolkit/application.h"
#include "toolkit/backends/win32/win32_backend.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  auto display = toolkit::Win32Backend::Open();
  if (!display) return 1;
  platform::WindowsServices system;
  toolkit::Application app(*display);
  frmMain form(system);
  return app.Run(form);
}
