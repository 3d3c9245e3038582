#pragma once
// The system's memory figures while a test watches the window, to hold its meters against.
// The program reads the figures once a tick, so a capture shows what they were at some moment
// of the tick before it; on a busy machine they move by hundreds of megabytes a second (another
// program's release commits gigabytes and gives them back), several columns of a meter. So the
// figures are read again and again, each reading with its time, and a meter follows them when
// its fill lies within a column of the span they covered over that tick.
#include <algorithm>
#include <chrono>
#include <deque>
#include <sstream>
#include <string>

#include "e2e/support/layout.h"
#include "e2e/support/pixels.h"
#include "e2e/support/snapshot_figures.h"

namespace e2e {

class FigureHistory {
 public:
  using Clock = std::chrono::steady_clock;
  // How far before a capture the reading it shows can lie: the tick's second, and as much again
  // for a tick that came late.
  static constexpr std::chrono::milliseconds kTickSpan{2000};

  // Reads the three memory lines as the program computes them: the snapshot tool's captions
  // from its start, with no tick to wait for. False when the tool failed.
  bool Sample() {
    const auto at = Clock::now();
    const auto captions = SnapshotCaptions(0);
    if (!captions) return false;
    Reading r{at, {}};
    for (int i = 0; i < 3; ++i) {
      const auto f = ParseMemoryLine((*captions)[std::size_t(i)]);
      if (!f) return false;
      r.lines[i] = *f;
    }
    readings_.push_back(r);
    // Only the last few seconds are ever asked for.
    while (readings_.size() > 2 && readings_.front().at < at - 3 * kTickSpan) readings_.pop_front();
    return true;
  }

  // Whether the readings reach back a tick's span before `capture`, so that one of them was
  // taken before the program's reading that the capture shows.
  bool Covers(Clock::time_point capture) const {
    return !readings_.empty() && readings_.front().at <= capture - kTickSpan;
  }

  // Whether meter `line` (0 to 2) of `image`, captured at `capture`, ends its fill within a
  // column of where the readings from a tick's span before the capture on put it; `why` says
  // how not.
  bool Follows(const Image& image, int line, Clock::time_point capture, std::string* why) const {
    long long low = -1, high = -1, max = 0;
    for (const Reading& r : readings_) {
      if (r.at < capture - kTickSpan) continue;
      const Figure& f = r.lines[line];
      low = low < 0 ? f.value : std::min(low, f.value);
      high = std::max(high, f.value);
      max = f.max;
    }
    const Rect meter = layout::kMeter[line];
    const int shown = FillEnd(image, meter);
    const int from = ExpectedFillEnd(meter, low, max), to = ExpectedFillEnd(meter, high, max);
    std::ostringstream out;
    out << "fill ends at column " << shown << ", the figures of the tick before ("
        << low << ".." << high << " of " << max << ") put it at " << from << ".." << to;
    *why = out.str();
    return low >= 0 && shown >= from - 1 && shown <= to + 1;
  }

 private:
  struct Reading {
    Clock::time_point at;
    Figure lines[3];
  };
  std::deque<Reading> readings_;
};

}  // namespace e2e
