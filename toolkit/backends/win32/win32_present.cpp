// Pixels to the screen: the toolkit's 0x00RRGGBB rows are already a 32-bit DIB's BGRX bytes,
// so the toolkit composes into a DIB section and the changed areas are blitted from there.
#include <algorithm>
#include <cstring>

#include "toolkit/backends/win32/win32_backend.h"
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

}  // namespace

bool CreatePixels(Win32Window& w) {
  Win32Pixels& p = w.pixels;
  BITMAPINFO info = TopDownInfo(w.size.width, w.size.height);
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
  return true;
}

void ReleasePixels(Win32Window& w) {
  Win32Pixels& p = w.pixels;
  if (p.dc) {
    SelectObject(p.dc, p.previous);
    DeleteDC(p.dc);
  }
  if (p.bitmap) DeleteObject(p.bitmap);
  p = Win32Pixels{};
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

HRGN RegionToHrgn(const Region& region) {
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
    if (end > begin) rects.push_back(RECT{begin, y, end, next});
    y = next;
  }
  std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = DWORD(rects.size());
  header->nRgnSize = DWORD(rects.size() * sizeof(RECT));
  header->rcBound = RECT{b.x, b.y, b.Right(), b.Bottom()};
  if (!rects.empty()) std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

WindowPixels Win32Backend::Pixels(WindowId id) {
  Win32Window* w = s_->Find(id);
  if (w == nullptr || w->pixels.bits == nullptr) return {};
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
  for (const PixelRect& area : areas) {
    const PixelRect clip = area.Intersect({0, 0, w->size.width, w->size.height});
    if (!clip.Empty()) BitBlt(dc, clip.x, clip.y, clip.w, clip.h, w->pixels.dc, clip.x, clip.y, SRCCOPY);
  }
  ReleaseDC(w->hwnd, dc);
}

}  // namespace toolkit
