#pragma once
// Box-filtered resizing of pictures with a mask: each destination pixel is the average of the
// opaque pixels of the source block it covers, and opaque when at least half of them are. An
// 80-pixel icon shown at 16 keeps its shapes instead of picking one pixel in 25.
#include "toolkit/picture.h"

namespace toolkit {

PictureData ScalePicture(const PictureData& source, int width, int height);

}  // namespace toolkit
