#include "controls/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "toolkit/units.h"

namespace {
constexpr toolkit::Colour kFill = 0x33CC99;   // RGB(153, 204, 51)
constexpr toolkit::Colour kRest = 0xEAEAEA;   // RGB(234, 234, 234)
constexpr toolkit::Colour kFrame = toolkit::RGB(128, 128, 128);
}  // namespace

ProgressBar::ProgressBar() : UserControl(Kind::Windowed, /*can_get_focus=*/false) {
  SetBackColor(toolkit::vbHighlightText);
}

void ProgressBar::UserControl_Initialize() {
  m_Min = 0;
  m_Max = 100;
  m_Value = 10;
}

void ProgressBar::SetMax(std::int32_t v) {
  if (v >= m_Min && v > 0) m_Max = v;
}

void ProgressBar::SetMin(std::int32_t v) { m_Min = v; }

void ProgressBar::SetValue(std::int32_t v) {
  if (v >= m_Min && v <= m_Max && v != m_Value) {
    // Told only when the per cent moves: a release writes its meter some two thousand times.
    const int before = AccessibleListening() ? Percent() : 0;
    m_Value = v;
    if (AccessibleListening() && Percent() != before) NotifyAccessible(toolkit::AccessibleEvent::Kind::ValueChanged);
  }
  // Once a second each meter is written, and most writes move the fill by less than a pixel:
  // sending the same pixels to the display again would be the tick's largest cost.
  if (m_Shown && *m_Shown == CurrentLayout() && !RepaintPending()) return;
  RepaintNow();
}

ProgressBar::Layout ProgressBar::CurrentLayout() const {
  const std::int64_t w = std::llround(ScaleWidth());
  const double f = double(std::clamp<std::int64_t>(FillPosition(), -w, 2 * w));
  return {toolkit::TwipsToPixelX(f), w, std::llround(ScaleHeight())};
}

int ProgressBar::Percent() const {
  const std::int64_t range = std::int64_t(m_Max) - m_Min;
  if (range <= 0) return m_Value >= m_Max ? 100 : 0;
  return int(std::clamp<std::int64_t>((std::int64_t(m_Value) - m_Min) * 100 / range, 0, 100));
}

bool ProgressBar::DescribeAccessible(toolkit::AccessibleNode& out) const {
  DescribeControl(out);
  out.role = toolkit::AccessibleRole::ProgressBar;
  out.value = Percent();
  return true;
}

std::int64_t ProgressBar::FillPosition() const {
  const std::int64_t w = std::llround(ScaleWidth());
  // 64-bit and product first for every value: the classic quotient-first form for values of
  // 100,000 and more truncates the bar to whole multiples of the range.
  const std::int64_t range = std::int64_t(m_Max) - m_Min;
  if (range == 0) return m_Value >= m_Max ? w - 15 : 15;
  return 15 + (std::int64_t(m_Value) * (w - 30)) / range;
}

void ProgressBar::DrawBar() {
  // A paint of part of the meter leaves the rest as an earlier drawing made it.
  if (Clip() == Pixels().Bounds())
    m_Shown = CurrentLayout();
  else
    m_Shown.reset();
  const std::int64_t w = std::llround(ScaleWidth());
  const std::int64_t h = std::llround(ScaleHeight());
  // Beyond the control's edges nothing shows; keep the line ends near it.
  const double f = double(std::clamp<std::int64_t>(FillPosition(), -w, 2 * w));
  const std::int64_t rows = h / 15;
  for (std::int64_t i = 1; i <= rows; ++i) {
    const double y = double(15 * i);
    SetForeColor(kFill);
    Line(0, y, f, y);
    SetForeColor(kRest);
    Line(f, y, double(w), y);
  }
  SetForeColor(kFrame);
  Line(0, 0, 0, double(h));
  Line(0, 0, double(w), 0);
  Line(double(w - 15), 0, double(w - 15), double(h));
  Line(0, double(h - 15), double(w), double(h - 15));
}
