// The least a once-a-second window of this size can cost on this machine: libX11 and the
// shared-memory extension only, one borderless 381 x 297 window, one shared-memory image, and
// once a second one changed row band put on the window and flushed; between puts it sleeps in
// poll on the connection. Nothing else: no toolkit, no fonts, no /proc. The benchmarks run it
// beside the program so that a figure the machine itself forbids shows as such.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 381, kHeight = 297;

std::int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

int main() {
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

  pollfd connection{ConnectionNumber(d), POLLIN, 0};
  std::int64_t next = NowMs();
  for (std::uint32_t second = 0;; ) {
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == Expose) XShmPutImage(d, w, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
    }
    const std::int64_t now = NowMs();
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
