#pragma once
// A capture of the window on a dense screen, read back at the window's own size.
#include <optional>
#include <string>

#include "e2e/support/xwd_image.h"

namespace e2e {

// The window's own pixels from a capture at `n` times: nothing when the capture is not made
// of whole n x n blocks of one colour each (a blurred or misplaced blow-up), and `why` says
// where.
inline std::optional<Image> Unscaled(const Image& big, int n, std::string* why = nullptr) {
  if (n < 1 || big.width % n != 0 || big.height % n != 0) {
    if (why) *why = "size " + std::to_string(big.width) + "x" + std::to_string(big.height);
    return std::nullopt;
  }
  Image small;
  small.width = big.width / n;
  small.height = big.height / n;
  small.pixels.resize(std::size_t(small.width) * std::size_t(small.height));
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      const Rgb c = big.At(x * n, y * n);
      for (int dy = 0; dy < n; ++dy)
        for (int dx = 0; dx < n; ++dx)
          if (!(big.At(x * n + dx, y * n + dy) == c)) {
            if (why) *why = "block at " + std::to_string(x) + "," + std::to_string(y) + " is not one colour";
            return std::nullopt;
          }
      small.pixels[std::size_t(y) * std::size_t(small.width) + std::size_t(x)] = c;
    }
  }
  return small;
}

}  // namespace e2e
