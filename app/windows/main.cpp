// orvane.exe: the memory monitor on the Windows desktop.
#include <exception>
#include <new>

#include "app/frm_main.h"
#include "platform/windows/windows_services.h"
#include "toolkit/application.h"
#include "toolkit/backends/win32/win32_backend.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

int Run() {
  auto display = toolkit::Win32Backend::Open();
  if (!display) return 1;
  platform::WindowsServices system;
  toolkit::Application app(*display);
  // The system's move loop holds the thread while the window is dragged; the status tick
  // and the paints go on from inside it.
  display->SetMoveTick([&app] { app.DoEvents(); });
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
