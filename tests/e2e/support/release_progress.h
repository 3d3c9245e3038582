#pragma once
// The release as the window shows it: "调整进度" in the text colour above the framed progress
// meter while it runs, neither once it is over, and then the green report.
#include "e2e/support/layout.h"
#include "e2e/support/pixels.h"

namespace e2e {

inline bool ReleaseProgressShown(const Image& i) {
  const Rect m = layout::kProgressMeter;
  return CountColour(i, layout::kProgressTitle, colours::kText) > 20 &&
         i.At(m.x, m.y) == colours::kMeterFrame && i.At(m.Right(), m.Bottom()) == colours::kMeterFrame;
}

inline bool ReleaseProgressGone(const Image& i) {
  return CountColour(i, layout::kProgressTitle, colours::kText) == 0 &&
         CountColour(i, layout::kProgressMeter, colours::kMeterFrame) < 20;
}

inline bool ReleaseOverWithReport(const Image& i) {
  return ReleaseProgressGone(i) && CountColour(i, layout::kReport, colours::kReportText) > 40;
}

}  // namespace e2e
