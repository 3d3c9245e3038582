// Pixels to the screen: the toolkit's 0x00RRGGBB rows are already a 32-bit DIB's BGRX bytes,
// so the toolkit composes into a DIB section and the changed areas are blitted from there. On
// a dense monitor the toolkit composes at its own size beside the DIB, and each changed area
// alone is blown up into it before the blit.
#include <algorithm>
#include <cstring>
#include <utility>

#include "toolkit/backends/win32/win32_backend.h"
#include "toolkit/backends/scaled_pixels.h"
#include "toolkit/backends/win32/win32_state.h"

namespace toolkit {
namespace {

BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top, as the toolkit keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

void ReleaseDib(Win32Pixels& p) {
  if (p.dc) {
    SelectObject(p.dc, p.previous);
    DeleteDC(p.dc);
  }
  if (p.bitmap) DeleteObject(p.bitmap);
  p = Win32Pixels{};
}

WindowPixels Composed(Bitmap& b) { return {b.pixels.data(), b.width, b.height, std::size_t(b.width)}; }

}  // namespace

bool CreatePixels(Win32Window& w) {
  Win32Pixels& p = w.pixels;
  BITMAPINFO info = TopDownInfo(w.screen_size.width, w.screen_size.height);
  void* bits = nullptr;
  p.dc = CreateCompatibleDC(nullptr);
  if (p.dc == nullptr) return false;
  p.bitmap = CreateDIBSection(p.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (p.bitmap == nullptr) {
    DeleteDC(p.dc);
    p.dc = nullptr;
    return false;
  }
  p.bits = static_cast<std::uint32_t*>(bits);
  p.previous = SelectObject(p.dc, p.bitmap);
  w.composed = w.scale > 1 ? Bitmap(w.size.width, w.size.height) : Bitmap{};
  return true;
}

void ReleasePixels(Win32Window& w) {
  ReleaseDib(w.pixels);
  w.composed = Bitmap{};
}

bool Rescale(Win32Window& w, int scale) {
  if (scale == w.scale || w.pixels.bits == nullptr) return scale == w.scale;
  // What was composed, at our size, to be shown again at the new one.
  Bitmap kept = std::move(w.composed);
  if (w.scale == 1) {
    GdiFlush();
    kept = Bitmap(w.size.width, w.size.height);
    std::memcpy(kept.pixels.data(), w.pixels.bits, kept.pixels.size() * sizeof(Pixel));
  }
  Win32Pixels old = std::exchange(w.pixels, Win32Pixels{});
  const int old_scale = std::exchange(w.scale, scale);
  const PixelSize old_size = std::exchange(w.screen_size, ScaledUp(w.size, scale));
  if (!CreatePixels(w)) {
    w.pixels = old;
    w.scale = old_scale;
    w.screen_size = old_size;
    if (old_scale > 1) w.composed = std::move(kept);
    return false;
  }
  w.pixels.presented = old.presented;
  ReleaseDib(old);
  if (scale == 1) {
    std::memcpy(w.pixels.bits, kept.pixels.data(), kept.pixels.size() * sizeof(Pixel));
  } else {
    w.composed = std::move(kept);
    BlowUp(Composed(w.composed), w.composed.Bounds(), scale, reinterpret_cast<Pixel*>(w.pixels.bits),
           std::size_t(w.screen_size.width));
  }
  if (w.shaped) {
    if (HRGN rgn = RegionToHrgn(w.shape, scale)) {
      if (!SetWindowRgn(w.hwnd, rgn, TRUE)) DeleteObject(rgn);
    }
  }
  return true;
}

void PaintFromPixels(Win32Window& w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w.hwnd, &ps);
  if (dc) {
    const RECT& r = ps.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, w.pixels.dc, r.left, r.top, SRCCOPY);
  }
  EndPaint(w.hwnd, &ps);
}

HICON MakeIcon(const Bitmap& image, const std::vector<std::uint8_t>& mask) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != mask.size()) return nullptr;
  BITMAPINFO info = TopDownInfo(image.width, image.height);
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (colour == nullptr) return nullptr;
  // The mask goes into the alpha channel; the monochrome mask stays empty, as the system
  // takes the alpha of a 32-bit icon instead.
  auto* out = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    out[i] = (image.pixels[i] & 0xFFFFFFu) | (mask[i] ? 0xFF000000u : 0u);
  HBITMAP monochrome = CreateBitmap(image.width, image.height, 1, 1, nullptr);
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = colour;
  ii.hbmMask = monochrome;
  HICON icon = monochrome ? CreateIconIndirect(&ii) : nullptr;
  DeleteObject(colour);
  if (monochrome) DeleteObject(monochrome);
  return icon;
}

HRGN RegionToHrgn(const Region& region, int scale) {
  // One rectangle per run of rows that share a span: a rounded rectangle is a few dozen.
  const PixelRect b = region.Bounds();
  std::vector<RECT> rects;
  for (int y = b.y; y < b.Bottom();) {
    int begin = 0, end = 0;
    region.RowSpan(y, begin, end);
    int next = y + 1;
    for (int nb = 0, ne = 0; next < b.Bottom(); ++next) {
      region.RowSpan(next, nb, ne);
      if (nb != begin || ne != end) break;
    }
    if (end > begin) rects.push_back(RECT{begin * scale, y * scale, end * scale, next * scale});
    y = next;
  }
  std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = DWORD(rects.size());
  header->nRgnSize = DWORD(rects.size() * sizeof(RECT));
  header->rcBound = RECT{b.x * scale, b.y * scale, b.Right() * scale, b.Bottom() * scale};
  if (!rects.empty()) std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

WindowPixels Win32Backend::Pixels(WindowId id) {
  Win32Window* w = s_->Find(id);
  if (w == nullptr || w->pixels.bits == nullptr) return {};
  if (w->scale > 1) return Composed(w->composed);
  // The toolkit composes straight into the DIB section: its rows are the toolkit's format.
  return {reinterpret_cast<Pixel*>(w->pixels.bits), w->size.width, w->size.height, std::size_t(w->size.width)};
}

void Win32Backend::Present(WindowId id, std::span<const PixelRect> areas) {
  Win32Window* w = s_->Find(id);
  if (w == nullptr || w->pixels.bits == nullptr) return;
  GdiFlush();
  w->pixels.presented = true;
  HDC dc = GetDC(w->hwnd);
  if (dc == nullptr) return;
  const int n = w->scale;
  for (const PixelRect& area : areas) {
    const PixelRect clip = area.Intersect({0, 0, w->size.width, w->size.height});
    if (clip.Empty()) continue;
    if (n > 1) {
      BlowUp(Composed(w->composed), clip, n, reinterpret_cast<Pixel*>(w->pixels.bits),
             std::size_t(w->screen_size.width));
    }
    const PixelRect out = ScaledUp(clip, n);
    BitBlt(dc, out.x, out.y, out.w, out.h, w->pixels.dc, out.x, out.y, SRCCOPY);
  }
  ReleaseDC(w->hwnd, dc);
}

}  // namespace toolkit
