#pragma once
// Colours as the forms toolkit packs them: &HBBGGRR, red in the low byte. A value with the
// high bit set names a system colour (&H80000000 + index) that is resolved when drawing.
#include <cstdint>

// <windows.h> defines RGB as a macro. Windows files include it after the program's own
// headers (and take back the macros that rename ours); this stops the other order, which would
// rewrite the names below.
#if defined(RGB)
#error "<windows.h> is included before this header: include the program's headers first"
#endif

namespace toolkit {

using Colour = std::uint32_t;

constexpr Colour RGB(int r, int g, int b) {
  return (Colour(b & 0xFF) << 16) | (Colour(g & 0xFF) << 8) | Colour(r & 0xFF);
}

inline constexpr Colour vbHighlightText = 0x8000000E;  // system colour 14
inline constexpr Colour vbButtonFace = 0x8000000F;     // system colour 15, the default back colour
inline constexpr Colour vbButtonText = 0x80000012;     // system colour 18, the default fore colour

// A framebuffer pixel: 0x00RRGGBB, the layout of a 24/32-bit X11 ZPixmap on little-endian hosts.
using Pixel = std::uint32_t;

// Plain colours pass unchanged; system colours take the classic desktop scheme's values.
Colour ResolveColour(Colour c);

constexpr Pixel PixelFromRGB(int r, int g, int b) {
  return (Pixel(r & 0xFF) << 16) | (Pixel(g & 0xFF) << 8) | Pixel(b & 0xFF);
}
inline Pixel ToPixel(Colour c) {
  const Colour p = ResolveColour(c);
  return PixelFromRGB(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF));
}
constexpr int PixelRed(Pixel p) { return int((p >> 16) & 0xFF); }
constexpr int PixelGreen(Pixel p) { return int((p >> 8) & 0xFF); }
constexpr int PixelBlue(Pixel p) { return int(p & 0xFF); }

}  // namespace toolkit
