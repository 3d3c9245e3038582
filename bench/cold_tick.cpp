// The status tick as the idle program runs it: once a second, after a second of sleep on a
// machine whose other work has long since taken the caches. Each tick here follows a walk over
// a buffer far larger than the last-level cache, so the program's code and data come from
// memory as they do after a real second's sleep; the CPU time of the tick alone (the thread's,
// system calls included) is counted. Beside it, in the same process and on the same display,
// the floor's per-second work (bench_floor --work: the same three /proc files read through kept
// descriptors, the same four bands copied into a shared-memory image and put as the program
// puts them), cold the same way. Warm figures (no walk in between) for both follow.
//
//   bench_cold_tick [ticks]   (default 40; needs $DISPLAY)
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "app/frm_main.h"
#include "platform/linux/linux_services.h"
#include "toolkit/application.h"
#include "toolkit/backends/x11/x11_backend.h"

// After the program's headers: Xlib's macros (Expose, ...) would rename their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

double ThreadMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// Larger than any last-level cache of the machines this runs on.
class CacheWalk {
 public:
  CacheWalk() : bytes_(std::size_t(128) << 20) {}
  void Run() {
    for (std::size_t i = 0; i < bytes_.size(); i += 64) bytes_[i] = char(bytes_[i] + 1);
  }

 private:
  std::vector<char> bytes_;
};

// The floor's per-second work (bench/floor.cpp), on a window of its own.
class FloorWork {
 public:
  explicit FloorWork(Display* d) : d_(d) {
    const int screen = DefaultScreen(d);
    XSetWindowAttributes a{};
    a.background_pixmap = None;
    w_ = XCreateWindow(d, RootWindow(d, screen), 400, 0, kWidth, kHeight, 0, CopyFromParent, InputOutput,
                       CopyFromParent, CWBackPixmap, &a);
    gc_ = XCreateGC(d, w_, 0, nullptr);
    image_ = XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, nullptr, &shm_,
                             kWidth, kHeight);
    shm_.shmid = shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * kHeight, IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    XShmAttach(d, &shm_);
    XSync(d, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    XMapWindow(d, w_);
    XSync(d, False);
    const char* files[] = {"/proc/meminfo", "/proc/self/statm", "/proc/stat"};
    for (int i = 0; i < 3; ++i) fds_[i] = open(files[i], O_RDONLY | O_CLOEXEC);
    mounts_ = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    surface_.assign(std::size_t(kWidth) * kHeight, 0xF4F4F4u);
  }

  void Tick() {
    ++second_;
    for (const int fd : fds_) {
      pollfd mounts{mounts_, POLLPRI, 0};
      poll(&mounts, 1, 0);
      sink_ += std::uint64_t(pread(fd, buffer_, sizeof buffer_, 0));
    }
    for (const Band& b : kBands) {
      for (int y = b.y; y < b.y + b.h; ++y) {
        std::uint32_t* own = surface_.data() + std::size_t(y) * kWidth;
        for (int x = b.x; x < b.x + b.w; ++x) own[x] = (x + second_) % 7 == 0 ? 0x202020u : 0xF4F4F4u;
        std::memcpy(image_->data + std::size_t(y) * std::size_t(image_->bytes_per_line) + std::size_t(b.x) * 4,
                    own + b.x, std::size_t(b.w) * 4);
      }
    }
    Put(kBands[2]);
    XFlush(d_);
    Put(kBands[3]);
    XFlush(d_);
    Put(kBands[0]);
    Put(kBands[1]);
    XFlush(d_);
    while (XPending(d_) > 0) {
      XEvent ev;
      XNextEvent(d_, &ev);
    }
  }

 private:
  struct Band {
    int x, y, w, h;
  };
  static constexpr int kWidth = 381, kHeight = 297;
  static constexpr Band kBands[4] = {{48, 56, 185, 17}, {48, 152, 185, 17}, {48, 72, 185, 14}, {48, 136, 185, 14}};
  void Put(const Band& b) {
    XShmPutImage(d_, w_, gc_, image_, b.x, b.y, b.x, b.y, unsigned(b.w), unsigned(b.h), False);
  }

  Display* d_;
  Window w_ = 0;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  int fds_[3] = {-1, -1, -1};
  int mounts_ = -1;
  char buffer_[4096];
  std::uint64_t sink_ = 0;
  std::uint32_t second_ = 0;
  std::vector<std::uint32_t> surface_;
};

struct Figures {
  double median = 0, mean = 0;
};

Figures Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  Figures f;
  f.median = v[v.size() / 2];
  for (const double x : v) f.mean += x / double(v.size());
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  auto display = toolkit::X11Backend::Open(nullptr);
  Display* floor_display = XOpenDisplay(nullptr);
  if (!display || floor_display == nullptr || !XShmQueryExtension(floor_display)) {
    std::fprintf(stderr, "bench_cold_tick: no X display with the shared-memory extension\n");
    return 1;
  }
  toolkit::Application app(*display);
  platform::LinuxServices system;
  frmMain form(system);
  form.Show();
  app.DoEvents();
  form.tim.SetEnabled(false);  // the trim every ten seconds is not the tick
  form.tmrCupUsage.SetInterval(250);  // four ticks a second: the same work, a shorter run
  FloorWork floor(floor_display);
  CacheWalk walk;

  // One tick of the program: wait for its timer, then run the loop's round that serves it.
  const auto program_tick = [&] {
    display->WaitFor(260);  // past the timer's due time: nothing else wakes the window
    const double t0 = ThreadMicroseconds();
    app.DoEvents();
    return ThreadMicroseconds() - t0;
  };
  const auto floor_tick = [&] {
    usleep(20000);
    const double t0 = ThreadMicroseconds();
    floor.Tick();
    return ThreadMicroseconds() - t0;
  };
  for (int i = 0; i < 3; ++i) program_tick(), floor_tick();

  std::vector<double> cold_program, cold_floor, warm_program, warm_floor;
  for (int i = 0; i < ticks; ++i) {
    walk.Run();
    cold_program.push_back(program_tick());
    walk.Run();
    cold_floor.push_back(floor_tick());
  }
  for (int i = 0; i < ticks; ++i) {
    warm_program.push_back(program_tick());
    warm_floor.push_back(floor_tick());
  }
  const Figures cp = Summarise(cold_program), cf = Summarise(cold_floor);
  const Figures wp = Summarise(warm_program), wf = Summarise(warm_floor);
  std::printf("%d ticks each, us CPU per tick (median / mean)\n", ticks);
  std::printf("cold  program %7.1f / %7.1f   floor's work %7.1f / %7.1f   ratio %.2f\n", cp.median, cp.mean,
              cf.median, cf.mean, cp.median / cf.median);
  std::printf("warm  program %7.1f / %7.1f   floor's work %7.1f / %7.1f   ratio %.2f\n", wp.median, wp.mean,
              wf.median, wf.mean, wp.median / wf.median);
  XCloseDisplay(floor_display);
  return 0;
}
