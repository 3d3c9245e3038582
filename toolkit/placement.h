#pragma once
// Where a new window opens. A desk may have several monitors side by side and panels along
// their edges; "centred on the screen" means centred where the user looks first: the primary
// monitor, less what the window manager keeps for its panels.
#include <optional>
#include <vector>

#include "toolkit/geometry.h"

namespace toolkit {

struct DesktopLayout {
  PixelSize screen;                    // the whole X screen (all monitors together)
  std::vector<PixelRect> monitors;     // primary first; empty when the display names none
  std::optional<PixelRect> work_area;  // the window manager's area free of panels, if any
};

// The area a window is centred in: the primary monitor (the whole screen without monitors),
// narrowed to the work area where the two overlap, and never beyond the screen.
PixelRect PlacementArea(const DesktopLayout& desk);

// The top-left of a window of `size` centred in PlacementArea. A window larger than the area
// starts at the area's top-left instead, so its title band and close button stay reachable.
Point CentredPosition(const DesktopLayout& desk, PixelSize size);

// The rows at the top of a window that hold its title band, in the window's own pixels: the
// band a user reaches for to drag it.
inline constexpr int kTitleBandRows = 25;

// Where a window that lies at `window` (screen pixels) goes after the screen's layout has
// changed (a monitor gone, the screen made smaller): nowhere (nullopt) while some part of its
// top `band_rows` rows still lies on a monitor (on the screen, where it names none);
// otherwise where a window of its size opens now, CentredPosition.
std::optional<Point> PositionAfterLayoutChange(const DesktopLayout& desk, PixelRect window, int band_rows);

}  // namespace toolkit
