// How X errors are taken. A protocol error is almost always about a window that vanished
// between our looking and our asking (another program's window in WindowAt, a manager's
// check window), so it is noted and ignored. A lost connection cannot be recovered from:
// the display has gone (the user logged out, the server stopped, it crashed). The program
// did not choose to end, so it says so in one line and ends with status 1 (a session or
// service manager that restarts failed programs sees a failure), and runs none of its own
// code on the way out (its state may refer to the dead connection).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "toolkit/backends/x11/x11_state.h"

// Declared weak so that a libX11 without it (before 1.8) still links; null there.
extern "C" void XSetIOErrorExitHandler(Display*, void (*)(Display*, void*), void*)
    __attribute__((weak));

namespace toolkit {
namespace {

int first_error = 0;  // the trap's catch; one thread talks to the server

int OnProtocolError(Display*, XErrorEvent* e) {
  if (first_error == 0) first_error = e->error_code;
  return 0;
}

[[noreturn]] int OnConnectionLost(Display* d) {
  ReportDisplayLost(d);
  _exit(1);
}
[[noreturn]] void OnConnectionLostExit(Display* d, void*) {
  ReportDisplayLost(d);
  _exit(1);
}

// Xlib writes to the socket without asking the kernel to spare the signal, so a server gone
// mid-write would kill the process with SIGPIPE before Xlib could see the error. Caught (not
// ignored, which children started with exec would inherit), the write fails with EPIPE and
// Xlib reports the lost connection as above.
void OnBrokenPipe(int) {}

void CatchBrokenPipe() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction caught {};
  caught.sa_handler = OnBrokenPipe;
  caught.sa_flags = SA_RESTART;
  sigemptyset(&caught.sa_mask);
  sigaction(SIGPIPE, &caught, nullptr);
}

}  // namespace

void InstallErrorHandlers(Display* d) {
  XSetErrorHandler(OnProtocolError);
  XSetIOErrorHandler(OnConnectionLost);
  CatchBrokenPipe();
  // Since libX11 1.8 a handler that returns is followed by this one, which would exit(1).
  if (XSetIOErrorExitHandler != nullptr) XSetIOErrorExitHandler(d, OnConnectionLostExit, nullptr);
}

void ReportDisplayLost(Display* d) {
  // Put together first and written with one call, so the line is never torn; write() is
  // safe where stdio's locks may be held (Xlib calls us from inside its own calls).
  char line[256];
  const char* name = d != nullptr ? DisplayString(d) : nullptr;
  const char* parts[] = {"orvane: the X display ", name != nullptr ? name : "", " was lost; ending\n"};
  std::size_t n = 0;
  for (const char* part : parts) {
    const std::size_t len = std::min(std::strlen(part), sizeof line - 1 - n);
    std::memcpy(line + n, part, len);
    n += len;
  }
  if (n > 0 && line[n - 1] != '\n') line[n - 1] = '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, n);
}

void TrapErrors() { first_error = 0; }

int UntrapErrors(Display* d) {
  XSync(d, False);
  const int e = first_error;
  first_error = 0;
  return e;
}

}  // namespace toolkit
