// The least a once-a-second window of this size can cost on this machine: libX11 and the
// shared-memory extension only, one borderless 381 x 297 window, one shared-memory image, and
// once a second one changed row band put on the window and flushed; between puts it sleeps in
// poll on the connection. Nothing else: no toolkit, no fonts, no /proc. The benchmarks run it
// beside the program so that a figure the machine itself forbids shows as such.
//
// `bench_floor --work` does, besides, the system work the monitor cannot do without each
// second, and nothing more: it loads the libraries the program links beyond these (the C++
// runtime, the screen-layout extensions), reads the program's three /proc files through
// descriptors kept open (a look at the mount table before each, as the program's reader
// makes), copies two meter bands and two caption bands from a window-sized buffer of its own
// into the image, and puts them as the program does: each meter on its own, flushed at once,
// then the two captions together.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <cstdlib>

namespace {

constexpr int kWidth = 381, kHeight = 297;

std::int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The per-second work of `--work`, beside the bare put.
class SecondsWork {
 public:
  SecondsWork() {
    for (const char* library : {"libstdc++.so.6", "libXrandr.so.2", "libXinerama.so.1"}) {
      if (dlopen(library, RTLD_LAZY) == nullptr) std::fprintf(stderr, "floor: %s\n", dlerror());
    }
    const char* files[] = {"/proc/meminfo", "/proc/self/statm", "/proc/stat"};
    for (int i = 0; i < 3; ++i) fds_[i] = open(files[i], O_RDONLY | O_CLOEXEC);
    mounts_ = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    // malloc, not a vector: the bare floor must not need the C++ runtime for it.
    surface_ = static_cast<std::uint32_t*>(std::malloc(std::size_t(kWidth) * kHeight * 4));
    for (std::size_t i = 0; surface_ != nullptr && i < std::size_t(kWidth) * kHeight; ++i) surface_[i] = 0xF4F4F4u;
  }

  void Read() {
    for (const int fd : fds_) {
      pollfd mounts{mounts_, POLLPRI, 0};
      poll(&mounts, 1, 0);
      sink_ += std::uint64_t(pread(fd, buffer_, sizeof buffer_, 0));
    }
  }

  // The caption bands and the meter bands, changed in the buffer and copied into the image.
  void Paint(XImage* image, std::uint32_t second) {
    if (surface_ == nullptr) return;
    for (const Band& b : kBands) {
      for (int y = b.y; y < b.y + b.h; ++y) {
        std::uint32_t* own = surface_ + std::size_t(y) * kWidth;
        for (int x = b.x; x < b.x + b.w; ++x) own[x] = (x + second) % 7 == 0 ? 0x202020u : 0xF4F4F4u;
        std::memcpy(image->data + std::size_t(y) * std::size_t(image->bytes_per_line) + std::size_t(b.x) * 4,
                    own + b.x, std::size_t(b.w) * 4);
      }
    }
  }

  void Put(Display* d, Window w, GC gc, XImage* image) {
    XShmPutImage(d, w, gc, image, kBands[2].x, kBands[2].y, kBands[2].x, kBands[2].y, unsigned(kBands[2].w),
                 unsigned(kBands[2].h), False);
    XFlush(d);
    XShmPutImage(d, w, gc, image, kBands[3].x, kBands[3].y, kBands[3].x, kBands[3].y, unsigned(kBands[3].w),
                 unsigned(kBands[3].h), False);
    XFlush(d);
    for (int i = 0; i < 2; ++i)
      XShmPutImage(d, w, gc, image, kBands[i].x, kBands[i].y, kBands[i].x, kBands[i].y, unsigned(kBands[i].w),
                   unsigned(kBands[i].h), False);
    XFlush(d);
  }

 private:
  struct Band {
    int x, y, w, h;
  };
  // Two caption lines (185 x 17) and two meters (185 x 14), where the window has them.
  static constexpr Band kBands[4] = {{48, 56, 185, 17}, {48, 152, 185, 17}, {48, 72, 185, 14}, {48, 136, 185, 14}};
  int fds_[3] = {-1, -1, -1};
  int mounts_ = -1;
  char buffer_[4096];
  std::uint64_t sink_ = 0;
  std::uint32_t* surface_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  const bool work = argc > 1 && std::strcmp(argv[1], "--work") == 0;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr || !XShmQueryExtension(d)) {
    std::fprintf(stderr, "floor: no display with the shared-memory extension\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = False;
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask;
  const Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, kWidth, kHeight, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  XStoreName(d, w, "floor");
  const GC gc = XCreateGC(d, w, 0, nullptr);

  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap,
                                  nullptr, &shm, kWidth, kHeight);
  shm.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  XShmAttach(d, &shm);
  XSync(d, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  std::memset(image->data, 0xF4, std::size_t(image->bytes_per_line) * kHeight);
  XMapWindow(d, w);
  XFlush(d);

  std::optional<SecondsWork> seconds_work;
  if (work) seconds_work.emplace();

  pollfd connection{ConnectionNumber(d), POLLIN, 0};
  std::int64_t next = NowMs();
  for (std::uint32_t second = 0;; ) {
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == Expose) XShmPutImage(d, w, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
    }
    const std::int64_t now = NowMs();
    if (now >= next && seconds_work) {
      ++second;
      seconds_work->Read();
      seconds_work->Paint(image, second);
      seconds_work->Put(d, w, gc, image);
      next += 1000;
      continue;
    }
    if (now >= next) {
      // A band of text height changes, as a caption's figures do.
      ++second;
      for (int y = 100; y < 112; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image->data + std::size_t(y) * std::size_t(image->bytes_per_line));
        for (int x = 40; x < 200; ++x) row[x] = (x + second) % 7 == 0 ? 0x202020u : 0xF4F4F4u;
      }
      XShmPutImage(d, w, gc, image, 40, 100, 40, 100, 160, 12, False);
      XFlush(d);
      next += 1000;
      continue;
    }
    poll(&connection, 1, int(next - now));
  }
}
