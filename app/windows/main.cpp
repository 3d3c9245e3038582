// orvane.exe: the memory monitor on the Windows desktop, on the first of the platform's
// backends that opens here.
#include <exception>
#include <new>
#include <string>

#include "app/frm_main.h"
#include "platform/windows/windows_services.h"
#include "toolkit/application.h"
#include "toolkit/backends/backend_list.h"

#include <windows.h>

namespace {

int Run() {
  // A program without a console: a start with no display has no one to tell why.
  std::string lacked;
  auto display = toolkit::OpenFirstBackend(toolkit::PlatformBackends(), lacked);
  if (!display) return 1;
  platform::WindowsServices system;
  toolkit::Application app(*display);
  frmMain form(system);
  return app.Run(form);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Memory that cannot be had ends the program with status 1 and a line saying so, never by
  // an uncaught exception's abort. A GUI program has no console: the line goes to the
  // debugger's output, which needs no memory of ours, where a message box could itself fail.
  try {
    return Run();
  } catch (const std::bad_alloc&) {
    OutputDebugStringA("orvane: out of memory\n");
  } catch (const std::exception& e) {
    OutputDebugStringA("orvane: ");
    OutputDebugStringA(e.what());
    OutputDebugStringA("\n");
  }
  return 1;
}
