// The status tick's CPU cost: one tick of the main window on the headless display with the
// real Linux services (read the figures, update four meters and their texts, repaint and
// compose what changed), beside reading the two /proc files alone.
#include <cstdio>
#include <cstdlib>

#include "app/frm_main.h"
#include "bench/cpu_clock.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/meminfo.h"
#include "platform/linux/proc_stat.h"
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

  const double t1 = CpuSeconds();
  std::uint64_t sink = 0;
  for (int i = 0; i < ticks; ++i) {
    if (auto m = platform::procfs::ReadMeminfo("/proc")) sink += m->mem_available.value_or(0);
    if (auto c = platform::procfs::ReadCpuTimes("/proc")) sink += c->idle_ticks;
  }
  const double read_us = (CpuSeconds() - t1) / ticks * 1e6;

  std::printf("status tick:            %8.1f us CPU per tick (%d ticks)\n", tick_us, ticks);
  std::printf("reading the /proc files:%8.1f us CPU per tick\n", read_us);
  std::printf("ratio tick / reads:     %8.2f\n", tick_us / read_us);
  std::printf("CPU share at one tick a second: %.4f %%\n", tick_us / 1e6 * 100);
  return sink == 42 ? 1 : 0;
}
