#pragma once
// The parts of a window changed since they were last presented. Separate changes stay
// separate (a caption here, a meter there), so presenting sends only the changed pixels rather
// than the box around all of them; rectangles that overlap are merged, and past a few
// the list falls back to one box, as so many changes are close to a full repaint anyway.
#include <array>
#include <cstddef>
#include <span>

#include "toolkit/geometry.h"

namespace toolkit {

class DamageList {
 public:
  static constexpr std::size_t kCapacity = 8;

  void Add(PixelRect r) {
    if (r.Empty()) return;
    for (std::size_t i = 0; i < count_;) {
      if (Meet(rects_[i], r)) {
        r = r.Union(rects_[i]);
        rects_[i] = rects_[--count_];
        i = 0;  // the grown rectangle may meet one already passed
      } else {
        ++i;
      }
    }
    if (count_ == kCapacity) {
      for (std::size_t i = 0; i < count_; ++i) r = r.Union(rects_[i]);
      count_ = 0;
    }
    rects_[count_++] = r;
  }
  bool Empty() const { return count_ == 0; }
  std::span<const PixelRect> Rects() const { return {rects_.data(), count_}; }
  void Clear() { count_ = 0; }

 private:
  // Overlapping, or covered by their union without any pixel more than the two hold (one
  // inside the other, or side by side along a whole edge).
  static bool Meet(const PixelRect& a, const PixelRect& b) {
    if (!a.Intersect(b).Empty()) return true;
    const PixelRect u = a.Union(b);
    return Area(u) <= Area(a) + Area(b);
  }
  static long long Area(const PixelRect& r) { return static_cast<long long>(r.w) * r.h; }

  std::array<PixelRect, kCapacity> rects_{};
  std::size_t count_ = 0;
};

}  // namespace toolkit
