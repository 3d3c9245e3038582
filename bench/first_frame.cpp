// Start-up to the first complete frame: spawns a program a few times on $DISPLAY and
// reports, per run and as medians, the milliseconds from the spawn to its window's map and
// to the first moment the window showed what it shows once it has settled (no change for
// --still ms). With --main-window the settled picture must also pass the main window's
// checks (bench/frame_checks.h), so that a half-drawn window that stays half-drawn fails.
//
//   bench_first_frame [--runs N] [--still MS] [--main-window] [--dump FILE.ppm] -- COMMAND...
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frame_checks.h"
#include "bench/frame_watch.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void DumpPpm(const bench::Capture& c, const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", c.width, c.height);
  for (const bench::Rgb& p : c.pixels) std::fwrite(&p, 1, 3, f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  double still_ms = 700;
  bool main_window = false;
  const char* dump = nullptr;
  std::vector<std::string> command;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "--still" && i + 1 < argc) still_ms = std::atof(argv[++i]);
    else if (a == "--main-window") main_window = true;
    else if (a == "--dump" && i + 1 < argc) dump = argv[++i];
    else if (a == "--") { command.assign(argv + i + 1, argv + argc); break; }
  }
  if (command.empty() || runs < 1) {
    std::fprintf(stderr, "usage: %s [--runs N] [--still MS] [--main-window] [--dump FILE.ppm] -- COMMAND...\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }

  std::vector<double> mapped, complete;
  for (int run = 0; run < runs; ++run) {
    const bench::Watch w = bench::WatchFirstWindow(display, command, still_ms, 10000);
    if (w.mapped_ms < 0 || w.captures.empty()) {
      std::fprintf(stderr, "run %d: no window\n", run + 1);
      return 1;
    }
    const bench::Capture& settled = w.captures.back();
    if (dump != nullptr) DumpPpm(settled, dump);
    if (main_window) {
      const std::string missing = bench::MissingFromMainWindow(settled);
      if (!missing.empty()) {
        std::fprintf(stderr, "run %d: the settled window lacks its %s\n", run + 1, missing.c_str());
        return 1;
      }
    }
    const auto first = std::find(w.captures.begin(), w.captures.end(), settled);
    mapped.push_back(w.mapped_ms);
    complete.push_back(first->ms);
    std::printf("run %d: mapped %7.1f ms, complete frame %7.1f ms (%zu distinct pictures)\n", run + 1,
                w.mapped_ms, first->ms, w.captures.size());
  }
  std::printf("median of %d: mapped %.1f ms, complete frame %.1f ms\n", runs, Median(mapped), Median(complete));
  XCloseDisplay(display);
  return 0;
}
