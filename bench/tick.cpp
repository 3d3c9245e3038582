// The status tick's CPU cost: one tick of the main window on the headless display with the
// real Linux services (read the figures, update four meters and their texts, repaint and
// compose what changed), beside the raw reading of the /proc files a tick needs: the same
// files read with bare system calls into a buffer, nothing parsed, once through descriptors
// kept open (the least a reader can do) and once opened and closed each time.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/frm_main.h"
#include "bench/cpu_clock.h"
#include "platform/linux/linux_services.h"
#include "toolkit/application.h"
#include "toolkit/backends/headless/headless_backend.h"

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::atoi(argv[1]) : 5000;
  toolkit::HeadlessBackend display({1024, 768});
  toolkit::Application app(display);
  platform::LinuxServices system;
  frmMain form(system);
  form.Show();
  app.DoEvents();
  for (int i = 0; i < 20; ++i) {  // warm-up: glyph caches, first paints
    display.AdvanceTime(1000);
    app.DoEvents();
  }

  const double t0 = CpuSeconds();
  for (int i = 0; i < ticks; ++i) {
    display.AdvanceTime(1000);
    app.DoEvents();
  }
  const double tick_us = (CpuSeconds() - t0) / ticks * 1e6;

  const char* const files[] = {"/proc/meminfo", "/proc/stat", "/proc/self/statm"};
  char buffer[8192];
  std::uint64_t sink = 0;
  int kept[3];
  for (int f = 0; f < 3; ++f) kept[f] = ::open(files[f], O_RDONLY | O_CLOEXEC);
  const double t1 = CpuSeconds();
  for (int i = 0; i < ticks; ++i)
    for (const int fd : kept) {
      off_t at = 0;
      for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, at)) > 0;) at += got, sink += std::uint64_t(got);
    }
  const double read_us = (CpuSeconds() - t1) / ticks * 1e6;
  for (const int fd : kept) ::close(fd);
  const double t2 = CpuSeconds();
  for (int i = 0; i < ticks; ++i)
    for (const char* file : files) {
      const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
      for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) sink += std::uint64_t(got);
      ::close(fd);
    }
  const double reopen_us = (CpuSeconds() - t2) / ticks * 1e6;

  std::printf("status tick:            %8.1f us CPU per tick (%d ticks)\n", tick_us, ticks);
  std::printf("raw reads, kept open:   %8.1f us CPU per tick (meminfo, stat, self/statm)\n", read_us);
  std::printf("raw reads, reopened:    %8.1f us CPU per tick\n", reopen_us);
  std::printf("ratio tick / reads:     %8.2f\n", tick_us / read_us);
  std::printf("CPU share at one tick a second: %.4f %%\n", tick_us / 1e6 * 100);
  return sink == 42 ? 1 : 0;
}
