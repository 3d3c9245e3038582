// How X errors are taken. A protocol error is almost always about a window that vanished
// between our looking and our asking (another program's window in WindowAt, a manager's
// check window), so it is noted and ignored. A lost connection cannot be recovered from:
// the display has gone (the user logged out, the server stopped), so the program ends as
// if asked to, with status 0, and runs none of its own code on the way out (its state may
// refer to the dead connection).
#include <signal.h>
#include <unistd.h>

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

[[noreturn]] int OnConnectionLost(Display*) { _exit(0); }
[[noreturn]] void OnConnectionLostExit(Display*, void*) { _exit(0); }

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

void TrapErrors() { first_error = 0; }

int UntrapErrors(Display* d) {
  XSync(d, False);
  const int e = first_error;
  first_error = 0;
  return e;
}

}  // namespace toolkit
