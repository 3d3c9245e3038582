#pragma once
// Our pixels on a screen N times as dense: each becomes an N x N block. What every backend
// that scales needs: the blow-up of a changed area, and the mapping of positions and areas
// between the screen's pixels and ours.
#include <cstddef>

#include "toolkit/backend.h"
#include "toolkit/bitmap.h"
#include "toolkit/geometry.h"

namespace toolkit {

// Rounds towards minus infinity: a captured pointer just left of or above the window is at
// -1 of ours, outside it, not at 0.
constexpr int FloorDiv(int v, int n) { return v >= 0 ? v / n : -((-v + n - 1) / n); }

constexpr Point ScaledDown(Point p, int n) { return {FloorDiv(p.x, n), FloorDiv(p.y, n)}; }
constexpr PixelSize ScaledUp(PixelSize s, int n) { return {s.width * n, s.height * n}; }
constexpr PixelRect ScaledUp(const PixelRect& r, int n) { return {r.x * n, r.y * n, r.w * n, r.h * n}; }
// The smallest area of ours that covers the screen area `r` (an exposure, say).
PixelRect CoveringArea(const PixelRect& r, int n);

// Blows `area` of `from` up into `to` (rows of `to_stride` pixels, N times as wide and high
// as `from`): pixel (x, y) fills the block at (N x, N y). `area` must lie within `from`.
void BlowUp(const WindowPixels& from, const PixelRect& area, int n, Pixel* to, std::size_t to_stride);
// A whole image blown up (icons at larger sizes).
Bitmap BlowUp(const Bitmap& image, int n);
// A mask of one byte a pixel, in rows of `width`, blown up the same way.
std::vector<std::uint8_t> BlowUp(const std::vector<std::uint8_t>& mask, int width, int n);

}  // namespace toolkit
