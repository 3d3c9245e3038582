#include "toolkit/placement.h"

#include <algorithm>

namespace toolkit {

PixelRect PlacementArea(const DesktopLayout& desk) {
  const PixelRect screen{0, 0, desk.screen.width, desk.screen.height};
  PixelRect area = screen;
  // A monitor reported off the screen (a stale configuration) is no place to open on.
  if (!desk.monitors.empty()) {
    const PixelRect primary = desk.monitors.front().Intersect(screen);
    if (!primary.Empty()) area = primary;
  }
  // Managers publish one work area for the whole screen; on several monitors its part on the
  // primary one is what counts. One that misses the monitor altogether is ignored.
  if (desk.work_area) {
    const PixelRect free = area.Intersect(*desk.work_area);
    if (!free.Empty()) area = free;
  }
  return area;
}

Point CentredPosition(const DesktopLayout& desk, PixelSize size) {
  const PixelRect area = PlacementArea(desk);
  return {area.x + std::max(0, (area.w - size.width) / 2),
          area.y + std::max(0, (area.h - size.height) / 2)};
}

std::optional<Point> PositionAfterLayoutChange(const DesktopLayout& desk, PixelRect window, int band_rows) {
  const PixelRect screen{0, 0, desk.screen.width, desk.screen.height};
  const PixelRect band{window.x, window.y, window.w, std::min(band_rows, window.h)};
  // A monitor shows only its part on the screen; with none left on it (none named, or only
  // stale ones), the screen is what shows.
  std::vector<PixelRect> shown;
  for (const PixelRect& monitor : desk.monitors) {
    if (const PixelRect part = monitor.Intersect(screen); !part.Empty()) shown.push_back(part);
  }
  if (shown.empty()) shown.push_back(screen);
  for (const PixelRect& area : shown) {
    if (!band.Intersect(area).Empty()) return std::nullopt;
  }
  return CentredPosition(desk, {window.w, window.h});
}

}  // namespace toolkit
