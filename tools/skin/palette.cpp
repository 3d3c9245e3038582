/*
 * Turns an image into a palette and one index per pixel. Distinct colours are first counted, and
 * if they fit they become the palette as they are. Otherwise the exact colours take the first
 * entries, median cut proposes the remaining ones from the shaded colours, and repeated averaging
 * improves those. A last pass maps each pixel to its nearest entry, which for an exact colour is
 * the colour itself.
 */
#include "palette.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

namespace skingen {
namespace {

// Packs the channels into one unique number, red highest, so map order is by red, then green, then
// blue: RGB(1, 2, 3) becomes 0x010203.
std::uint32_t Key(Rgb c) { return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; }

struct Weighted {
  Rgb colour;
  std::size_t count;
};

int Channel(Rgb c, int ch) { return ch == 0 ? c.r : ch == 1 ? c.g : c.b; }

// Squared distance is enough for comparing and avoids a root; its maximum, 3 * 255 * 255 = 195075,
// fits even a 32-bit long.
long Distance(Rgb a, Rgb b) {
  const long dr = long(a.r) - b.r, dg = long(a.g) - b.g, db = long(a.b) - b.b;
  return dr * dr + dg * dg + db * db;
}

struct Sum {
  double r = 0, g = 0, b = 0, n = 0;
  void Add(Rgb c, std::size_t count) {
    r += double(c.r) * double(count);
    g += double(c.g) * double(count);
    b += double(c.b) * double(count);
    n += double(count);
  }
  // Needs n above zero. Channels are never negative, so adding 0.5 before truncation rounds to
  // nearest.
  Rgb Mean() const { return RGB(int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5)); }
};

// Median cut: split the box with the widest channel range at its weighted median until
// there are `k` boxes; each box stands for the mean of its colours.
std::vector<Rgb> MedianCut(std::vector<Weighted> colours, std::size_t k) {
  struct Box {
    std::size_t begin, end;
  };
  // Returns the widest range and stores its channel. Starting from -1 lets a single-colour box
  // with range 0 still set the channel; on a tie the earlier channel stays.
  auto widest = [&](const Box& box, int& channel) {
    int best = -1;
    for (int ch = 0; ch < 3; ++ch) {
      int lo = 255, hi = 0;
      for (std::size_t i = box.begin; i < box.end; ++i) {
        lo = std::min(lo, Channel(colours[i].colour, ch));
        hi = std::max(hi, Channel(colours[i].colour, ch));
      }
      if (hi - lo > best) {
        best = hi - lo;
        channel = ch;
      }
    }
    return best;
  };
  std::vector<Box> boxes{{0, colours.size()}};
  while (boxes.size() < k) {
    std::size_t pick = boxes.size();
    int pick_range = 0, pick_channel = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      int channel = 0;
      const int range = widest(boxes[i], channel);
      if (boxes[i].end - boxes[i].begin > 1 && range > pick_range) {
        pick = i;
        pick_range = range;
        pick_channel = channel;
      }
    }
    if (pick == boxes.size()) break;  // every box holds a single colour
    Box box = boxes[pick];
    // Only this box's slice is reordered, so the index ranges of the other boxes stay valid.
    std::stable_sort(colours.begin() + long(box.begin), colours.begin() + long(box.end),
                     [&](const Weighted& a, const Weighted& b) {
                       return Channel(a.colour, pick_channel) < Channel(b.colour, pick_channel);
                     });
    std::size_t total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) total += colours[i].count;
    // The split stays between begin + 1 and end - 1, so neither half is empty. Counts 1, 4, 2, 1
    // total 8: running goes from 1 to 5, passes half, and the box is cut after the second colour.
    std::size_t split = box.begin + 1, running = colours[box.begin].count;
    while (split < box.end - 1 && running * 2 < total) running += colours[split++].count;
    boxes[pick] = {box.begin, split};
    boxes.push_back({split, box.end});
  }
  std::vector<Rgb> means;
  for (const Box& box : boxes) {
    Sum sum;
    for (std::size_t i = box.begin; i < box.end; ++i) sum.Add(colours[i].colour, colours[i].count);
    means.push_back(sum.Mean());
  }
  return means;
}

// Strict comparison keeps the lowest index on a tie, which favours the exact entries at the front.
std::size_t Nearest(const std::vector<Rgb>& palette, Rgb c) {
  std::size_t best = 0;
  long best_distance = std::numeric_limits<long>::max();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const long d = Distance(palette[i], c);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

IndexedImage ReduceToPalette(const Image& image, std::size_t max_colours) {
  // Ordered by colour value so that the palette does not depend on the drawing order.
  std::map<std::uint32_t, Weighted> all;
  std::map<std::uint32_t, Rgb> exact;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb c = image.At(x, y);
      auto [it, fresh] = all.try_emplace(Key(c), Weighted{c, 0});
      ++it->second.count;
      // One exact pixel is enough to pin a colour, even if other pixels carry it as a shade.
      if (image.Exact(x, y)) exact.emplace(Key(c), c);
    }
  }

  std::vector<Rgb> palette;
  if (all.size() <= max_colours) {
    for (const auto& [key, w] : all) palette.push_back(w.colour);
  } else {
    if (exact.size() > max_colours) throw std::runtime_error("more exact colours than a palette holds");
    for (const auto& [key, c] : exact) palette.push_back(c);
    std::vector<Weighted> shaded;
    for (const auto& [key, w] : all) {
      if (!exact.count(key)) shaded.push_back(w);
    }
    // Entries below this index are the exact colours, and the refinement must not move them.
    const std::size_t fixed = palette.size();
    for (Rgb c : MedianCut(shaded, max_colours - fixed)) palette.push_back(c);
    // Refine the free entries: each becomes the mean of the shaded colours nearest to it.
    for (int pass = 0; pass < 8; ++pass) {
      std::vector<Sum> sums(palette.size());
      // Shades closest to an exact entry are summed there and then ignored, so they no longer pull
      // on the free entries.
      for (const Weighted& w : shaded) sums[Nearest(palette, w.colour)].Add(w.colour, w.count);
      for (std::size_t i = fixed; i < palette.size(); ++i) {
        // An entry that attracted no shade keeps its colour; its mean would divide by zero.
        if (sums[i].n > 0) palette[i] = sums[i].Mean();
      }
    }
  }

  IndexedImage out{image.Width(), image.Height(), palette, {}};
  out.indices.reserve(std::size_t(image.Width()) * std::size_t(image.Height()));
  for (int y = 0; y < image.Height(); ++y) {
    // Indices are stored in one byte, so max_colours must not be above 256.
    for (int x = 0; x < image.Width(); ++x) out.indices.push_back(std::uint8_t(Nearest(palette, image.At(x, y))));
  }
  return out;
}

}  // namespace skingen
