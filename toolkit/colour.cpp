#include "toolkit/colour.h"

#include <array>

namespace toolkit {
namespace {

// The classic desktop's standard scheme, by system colour index. Stored as &HBBGGRR like any
// other toolkit colour so resolving is a plain look-up.
constexpr std::array<Colour, 25> kSystemColours = {
    RGB(212, 208, 200),  // 0 scroll bar
    RGB(58, 110, 165),   // 1 desktop
    RGB(10, 36, 106),    // 2 active caption
    RGB(128, 128, 128),  // 3 inactive caption
    RGB(212, 208, 200),  // 4 menu
    RGB(255, 255, 255),  // 5 window
    RGB(0, 0, 0),        // 6 window frame
    RGB(0, 0, 0),        // 7 menu text
    RGB(0, 0, 0),        // 8 window text
    RGB(255, 255, 255),  // 9 caption text
    RGB(212, 208, 200),  // 10 active border
    RGB(212, 208, 200),  // 11 inactive border
    RGB(128, 128, 128),  // 12 application workspace
    RGB(10, 36, 106),    // 13 highlight
    RGB(255, 255, 255),  // 14 highlight text
    RGB(212, 208, 200),  // 15 button face
    RGB(128, 128, 128),  // 16 button shadow
    RGB(128, 128, 128),  // 17 grey text
    RGB(0, 0, 0),        // 18 button text
    RGB(212, 208, 200),  // 19 inactive caption text
    RGB(255, 255, 255),  // 20 button highlight
    RGB(64, 64, 64),     // 21 3-D dark shadow
    RGB(212, 208, 200),  // 22 3-D light
    RGB(0, 0, 0),        // 23 tooltip text
    RGB(255, 255, 225),  // 24 tooltip background
};

constexpr Colour kSystemColourFlag = 0x80000000;

}  // namespace

Colour ResolveColour(Colour c) {
  if ((c & kSystemColourFlag) == 0) return c;
  const Colour index = c & ~kSystemColourFlag;
  // An index the scheme does not know draws black rather than some arbitrary packed value.
  return index < kSystemColours.size() ? kSystemColours[index] : RGB(0, 0, 0);
}

}  // namespace toolkit
