#pragma once
// Which row of its state bitmap a command button shows, told from pixels no caption can
// cover: the outline at the top middle and the fill beside the left edge, halfway down.
#include <ostream>

#include "e2e/support/layout.h"
#include "e2e/support/pixels.h"

namespace e2e {

enum class ButtonLook { kNormal, kHover, kPressed, kUnknown };

inline std::ostream& operator<<(std::ostream& os, ButtonLook look) {
  switch (look) {
    case ButtonLook::kNormal: return os << "normal grey row";
    case ButtonLook::kHover: return os << "sky-blue hover row";
    case ButtonLook::kPressed: return os << "steel-blue pressed row";
    default: return os << "no row of the button bitmap";
  }
}

inline ButtonLook LookOf(const Image& image, const Rect& button) {
  const Rgb outline = image.At(button.CentreX(), button.y);
  // Bitmap line 9 or 10, wherever the stretch from 23 to 25 rows puts it: the side fill is
  // the same on both lines for the blue rows and differs by a few levels for the grey one.
  const Rgb side = image.At(button.x + 3, button.y + 10);
  constexpr Rgb kGreyOutline{99, 99, 99}, kBlueOutline{32, 87, 170};
  if (outline == kGreyOutline && (side == Rgb{204, 204, 204} || side == Rgb{198, 199, 200})) {
    return ButtonLook::kNormal;
  }
  if (outline == kBlueOutline && side == Rgb{155, 220, 251}) return ButtonLook::kHover;
  if (outline == kBlueOutline && side == Rgb{130, 174, 207}) return ButtonLook::kPressed;
  return ButtonLook::kUnknown;
}

// The caption's pixels in one of the three text colours.
inline int CaptionPixels(const Image& image, const Rect& button, Rgb colour) {
  return CountColour(image, button, colour);
}

}  // namespace e2e
