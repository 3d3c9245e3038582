#pragma once
// The pictures of the skin, each drawn from its description. Pixels whose colour the look is
// defined by are set exactly; gradient steps between them are shades.
#include "image.h"

namespace skingen {

Image DrawCloseButton();    // 42 x 45: three state rows of the frame's close button
Image DrawFrameCorner();    // 5 x 5: the frame's top-left corner
Image DrawFrameStrip();     // 495 x 1: the title band profile
Image DrawCommandButton();  // 73 x 69: three state rows of the command button face
Image DrawSeparator();      // 276 x 1: the red-to-white rule of the link area
Image DrawIcon();           // 80 x 80 with transparency: the application icon

}  // namespace skingen
