// orvane-snapshot [--ticks N] [--scale N] OUT.png: runs the main window on the headless display
// with the real system figures for N status ticks (default 2), writes the window to OUT.png as
// a screen of the given scale shows it (default 1; 2 doubles every pixel) and prints each
// label's caption on its own line, lbl(0) to lbl(12).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/frm_main.h"
#include "platform/linux/linux_services.h"
#include "toolkit/application.h"
#include "toolkit/backends/display_scale.h"
#include "toolkit/backends/headless/headless_backend.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: orvane-snapshot [--ticks N] [--scale 1-%d] OUT.png\n", toolkit::kMaxScale);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int ticks = 2;
  int scale = 1;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ticks") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 0 || n > 3600) return Usage();
      ticks = int(n);
    } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 1 || n > toolkit::kMaxScale) return Usage();
      scale = int(n);
    } else if (argv[i][0] == '-' || out) {
      return Usage();
    } else {
      out = argv[i];
    }
  }
  if (!out) return Usage();

  // The real clock: the processor figure measures the time that really passed.
  toolkit::HeadlessBackend display({1024 * scale, 768 * scale}, toolkit::HeadlessBackend::Clock::Real, scale);
  toolkit::Application app(display);
  platform::LinuxServices system;
  frmMain form(system);
  try {
    form.Show();
    app.DoEvents();
    const std::int64_t end = app.Now() + std::int64_t(ticks) * 1000;
    while (app.Now() < end) {
      display.WaitFor(std::min<std::int64_t>(50, end - app.Now()));
      app.DoEvents();
    }
  } catch (const toolkit::EndProgram&) {
  }
  if (!display.WriteWindowPng(form.Window(), out)) {
    std::fprintf(stderr, "orvane-snapshot: cannot write %s\n", out);
    return 1;
  }
  for (int i = 0; i <= 12; ++i) std::printf("%s\n", form.lbl(i).Caption().c_str());
  return 0;
}
