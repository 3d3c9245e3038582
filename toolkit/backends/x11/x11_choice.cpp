#include "toolkit/backends/x11/x11_choice.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "toolkit/backends/x11/x11_backend.h"
#include "toolkit/backends/x11/x11_open_failure.h"

namespace toolkit {
namespace {

// The line a termination request ends the opening with, put together before the wait begins:
// a signal handler may only write it.
char g_ended_line[160];
std::size_t g_ended_length = 0;

void EndWhileOpening(int) {
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, g_ended_line, g_ended_length);
  ::_exit(1);
}

// While it lives, SIGTERM and SIGINT end the process at once with status 1 and one line. Xlib
// waits for the server's answer to the connection without limit and goes back to waiting when
// a signal interrupts it, so a server that accepts and never answers would otherwise hold the
// program past any request to end; there is no window yet whose going needs the loop. The
// handlers there were (the program's own, which end the loop) come back afterwards.
class EndOnRequestWhileOpening {
 public:
  explicit EndOnRequestWhileOpening(const char* display) {
    const std::string line = "orvane: ended while waiting for the X display " + QuotedDisplayName(display) +
                             " to answer\n";
    g_ended_length = std::min(line.size(), sizeof g_ended_line);
    std::memcpy(g_ended_line, line.data(), g_ended_length);
    g_ended_line[g_ended_length - 1] = '\n';
    struct sigaction end {};
    end.sa_handler = EndWhileOpening;
    sigfillset(&end.sa_mask);
    sigaction(SIGTERM, &end, &term_);
    sigaction(SIGINT, &end, &interrupt_);
  }
  ~EndOnRequestWhileOpening() {
    sigaction(SIGTERM, &term_, nullptr);
    sigaction(SIGINT, &interrupt_, nullptr);
  }
  EndOnRequestWhileOpening(const EndOnRequestWhileOpening&) = delete;
  EndOnRequestWhileOpening& operator=(const EndOnRequestWhileOpening&) = delete;

 private:
  struct sigaction term_ {};
  struct sigaction interrupt_ {};
};

}  // namespace

std::unique_ptr<DisplayBackend> OpenX11Display(std::string& lacked) {
  const char* name = std::getenv("DISPLAY");
  X11Backend::OpenError why = X11Backend::OpenError::kNone;
  std::unique_ptr<X11Backend> display;
  {
    const EndOnRequestWhileOpening end_on_request(name);
    display = X11Backend::Open(nullptr, &why);
  }
  if (display) return display;
  if (why == X11Backend::OpenError::kNoTrueColor) {
    lacked = "the X display offers no TrueColor visual to show the window with (its default visual is not "
             "TrueColor and it has none of 24 bits)";
  } else {
    lacked = DescribeOpenFailure(name);
  }
  return nullptr;
}

}  // namespace toolkit
