// Putting frames on the window. Each window keeps one image of its size on the screen on our
// side, which the toolkit composes into directly when its pixel layout is ours (the usual 24-
// and 32-bit visuals) and the screen is not scaled; one request per changed rectangle puts it
// on the window. On a dense screen the toolkit composes at its own size into a buffer beside
// the image, and each changed rectangle alone is blown up into the image and sent, so a tick
// costs what it costs unscaled times the block's area, not a whole frame. On a local server
// the image lives in shared memory, so the pixels are not pushed through the socket; a server
// that cannot map our segment (a remote display, a different IPC namespace) gets the same
// image through the socket instead.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "toolkit/backends/x11/x11_backend.h"
#include "toolkit/backends/scaled_pixels.h"
#include "toolkit/backends/x11/x11_state.h"

namespace toolkit {
namespace {

XImage* CreateShared(X11State& s, X11Window& w) {
  XShmSegmentInfo& shm = w.pixels.shm;
  XImage* image = XShmCreateImage(s.display, s.visual, unsigned(s.depth), ZPixmap, nullptr, &shm,
                                  unsigned(w.screen_size.width), unsigned(w.screen_size.height));
  if (image == nullptr) return nullptr;
  shm.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(image->height),
                     IPC_CREAT | 0600);
  if (shm.shmid < 0) {
    XDestroyImage(image);
    return nullptr;
  }
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(shm.shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    return nullptr;
  }
  TrapErrors();
  const bool attached = XShmAttach(s.display, &shm) && UntrapErrors(s.display) == 0;
  // The server holds its own mapping now (or never will): marked for removal, the segment
  // goes with the last process to let go of it, however this one ends.
  shmctl(shm.shmid, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(shm.shmaddr);
    XDestroyImage(image);  // frees the XImage only: the data was the segment
    return nullptr;
  }
  return image;
}

XImage* CreatePlain(X11State& s, X11Window& w) {
  XImage* image = XCreateImage(s.display, s.visual, unsigned(s.depth), ZPixmap, 0, nullptr,
                               unsigned(w.screen_size.width), unsigned(w.screen_size.height), 32, 0);
  if (image == nullptr) return nullptr;
  // XDestroyImage frees the data with free().
  const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(image->height);
  image->data = static_cast<char*>(std::malloc(bytes));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

bool AcquirePixels(X11State& s, X11Window& w) {
  if (w.pixels.image != nullptr) return true;
  if (s.has_shm) {
    w.pixels.image = CreateShared(s, w);
    w.pixels.shared = w.pixels.image != nullptr;
    if (!w.pixels.shared) s.has_shm = false;  // it will not work for the next window either
  }
  if (w.pixels.image == nullptr) w.pixels.image = CreatePlain(s, w);
  return w.pixels.image != nullptr;
}

// Our 0x00RRGGBB is the image's own layout on the usual 24- and 32-bit visuals: rows copy.
bool SameLayout(const XImage& image) {
  constexpr int kHostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  return image.bits_per_pixel == 32 && image.red_mask == 0xFF0000 && image.green_mask == 0xFF00 &&
         image.blue_mask == 0xFF && image.byte_order == kHostOrder;
}

// Where an 8-bit channel goes in a pixel of another layout, scaled to the channel's width
// (so full intensity stays full on a 10-bit visual, and 16-bit visuals round to nearest).
struct Channel {
  int shift = 0;
  unsigned long top = 0;  // the channel's largest value
  explicit Channel(unsigned long mask) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    top = mask >> shift;
  }
  unsigned long Place(unsigned v) const { return ((v * top + 127) / 255) << shift; }
};

// The window's pixels in another layout than ours: the toolkit composes into `staging`, and
// each presented area `r` (of the frame's pixels) is converted into the image, blown up by
// `n`.
void ConvertArea(XImage& image, const Bitmap& frame, const PixelRect& r, int n) {
  const Channel red(image.red_mask), green(image.green_mask), blue(image.blue_mask);
  const PixelRect out = ScaledUp(r, n);
  for (int y = out.y; y < out.Bottom(); ++y) {
    for (int x = out.x; x < out.Right(); ++x) {
      const Pixel p = frame.At(x / n, y / n);
      XPutPixel(&image, x, y,
                red.Place(unsigned(PixelRed(p))) | green.Place(unsigned(PixelGreen(p))) |
                    blue.Place(unsigned(PixelBlue(p))));
    }
  }
}

// A depth-32 visual reads the top byte as alpha, which the toolkit leaves 0: make it opaque.
void MakeOpaque(XImage& image, const PixelRect& r) {
  for (int y = r.y; y < r.Bottom(); ++y) {
    Pixel* row = reinterpret_cast<Pixel*>(image.data + std::size_t(y) * std::size_t(image.bytes_per_line));
    for (int x = r.x; x < r.Right(); ++x) row[x] |= 0xFF000000u;
  }
}

}  // namespace

void ReleasePixels(X11State& s, X11Window& w) {
  X11Image& p = w.pixels;
  if (p.image == nullptr) return;
  if (p.shared) {
    if (!s.closed) XShmDetach(s.display, &p.shm);
    XDestroyImage(p.image);
    shmdt(p.shm.shmaddr);
  } else {
    XDestroyImage(p.image);
  }
  p = X11Image{};
}

WindowPixels X11Backend::Pixels(WindowId id) {
  X11State& s = *s_;
  X11Window* w = s.Find(id);
  if (w == nullptr) return {};
  X11Image& p = w->pixels;
  if (!s.closed && AcquirePixels(s, *w) && s.scale == 1 && SameLayout(*p.image)) {
    // Composed in place: nothing is copied on our side before the server takes it.
    return {reinterpret_cast<Pixel*>(p.image->data), w->size.width, w->size.height,
            std::size_t(p.image->bytes_per_line) / sizeof(Pixel)};
  }
  if (p.staging.width != w->size.width || p.staging.height != w->size.height) {
    p.staging = Bitmap(w->size.width, w->size.height);
  }
  return {p.staging.pixels.data(), p.staging.width, p.staging.height, std::size_t(p.staging.width)};
}

void X11Backend::Present(WindowId id, std::span<const PixelRect> areas) {
  X11State& s = *s_;
  X11Window* w = s.Find(id);
  if (w == nullptr || s.closed || w->pixels.image == nullptr) return;
  XImage& image = *w->pixels.image;
  const Bitmap& staging = w->pixels.staging;
  const bool same_layout = SameLayout(image);
  const int n = s.scale;
  // Composed beside the image: nothing to show before the toolkit has asked where to compose.
  if ((n > 1 || !same_layout) &&
      (staging.width != w->size.width || staging.height != w->size.height)) {
    return;
  }
  bool any = false;
  for (const PixelRect& area : areas) {
    const PixelRect r = area.Intersect({0, 0, w->size.width, w->size.height});
    if (r.Empty()) continue;
    const PixelRect out = ScaledUp(r, n);
    if (!same_layout) {
      ConvertArea(image, staging, r, n);
    } else if (n > 1) {
      const WindowPixels from{const_cast<Pixel*>(staging.pixels.data()), staging.width,
                              staging.height, std::size_t(staging.width)};
      BlowUp(from, r, n, reinterpret_cast<Pixel*>(image.data),
             std::size_t(image.bytes_per_line) / sizeof(Pixel));
    }
    if (same_layout && s.depth == 32) MakeOpaque(image, out);
    if (w->pixels.shared) {
      XShmPutImage(s.display, w->xid, w->gc, &image, out.x, out.y, out.x, out.y, unsigned(out.w),
                   unsigned(out.h), False);
    } else {
      XPutImage(s.display, w->xid, w->gc, &image, out.x, out.y, out.x, out.y, unsigned(out.w),
                unsigned(out.h));
    }
    any = true;
  }
  // One write to the server for all the areas.
  if (any) FlushRequests(s);
}

}  // namespace toolkit
