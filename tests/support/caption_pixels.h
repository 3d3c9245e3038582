#pragma once
// Whether a label's caption reaches the screen whole: the window's pixels beside the caption as
// the font engine draws it with no clip at all. A label clips its text to its box, so a caption
// wider than the box loses its last columns.
#include <algorithm>

#include "support/headless_app.h"
#include "toolkit/bitmap.h"
#include "toolkit/font.h"
#include "toolkit/label.h"

namespace testing_support {

// Pixels of the caption's line where the window and the unclipped drawing disagree about
// which are the caption's colour; 0 when the whole line shows. The glyphs leave their cell's
// last column blank, so a line one pixel wider than its box still shows all of its ink.
inline int CaptionPixelsAmiss(const HeadlessApp& h, const toolkit::Form& form, const toolkit::Label& label) {
  const toolkit::PixelRect box = label.PixelBounds();
  const toolkit::PixelSize text = toolkit::FontEngine::Default().Measure(label.Font(), label.Caption());
  const toolkit::Pixel ink = toolkit::ToPixel(label.ForeColor());
  // As far as the text would reach without a box, or the box, whichever is further.
  const int window_width = h.display.Window(form.Window()).pixels.width;
  const int right = std::min(std::max(box.Right(), box.x + text.width) + 2, window_width);
  const int bottom = box.y + std::min(text.height, box.h);
  toolkit::Bitmap alone(right, bottom, ~ink & 0xFFFFFF);
  toolkit::FontEngine::Default().Draw(alone, alone.Bounds(), box.x, box.y, label.Font(), label.Caption(), ink);
  int amiss = 0;
  for (int y = box.y; y < bottom; ++y)
    for (int x = box.x; x < right; ++x) amiss += (h.Shown(form, x, y) == ink) != (alone.At(x, y) == ink);
  return amiss;
}

// The line's advance fits its box: what any glyph table can draw shows whole.
inline bool CaptionFitsItsBox(const toolkit::Label& label) {
  return toolkit::FontEngine::Default().Measure(label.Font(), label.Caption()).width <= label.PixelBounds().w;
}

}  // namespace testing_support
