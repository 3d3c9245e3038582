#pragma once
// ProgressBar: the striped horizontal meter. A value holder with a range check and one drawing
// routine; it raises no events and takes no input. Values outside the range are refused
// silently, so callers read Value back to show what the bar shows.
#include <cstdint>
#include <optional>

#include "toolkit/user_control.h"

class ProgressBar : public toolkit::UserControl {
 public:
  ProgressBar();

  std::int32_t Max() const { return m_Max; }
  void SetMax(std::int32_t v);    // kept only if v > 0 and v >= Min; never repaints
  std::int32_t Min() const { return m_Min; }
  void SetMin(std::int32_t v);    // any value; never repaints
  std::int32_t Value() const { return m_Value; }
  // Kept only if Min <= v <= Max; repaints at once either way, unless the meter on the screen
  // would not change (the same fill column in the same frame).
  void SetValue(std::int32_t v);

 protected:
  void UserControl_Initialize() override;
  void UserControl_Paint() override { DrawBar(); }
  // A progress bar whose value is the fill in per cent.
  bool DescribeAccessible(toolkit::AccessibleNode& out) const override;

 private:
  void DrawBar();
  // Where the fill ends, in twips, for the current state.
  std::int64_t FillPosition() const;
  // The value as a screen reader hears it: where it lies in the range, in whole per cent.
  int Percent() const;
  // What DrawBar draws is decided by these alone.
  struct Layout {
    int fill_column;
    std::int64_t width, height;  // twips
    bool operator==(const Layout&) const = default;
  };
  Layout CurrentLayout() const;

  std::int32_t m_Max = 100;
  std::int32_t m_Min = 0;
  std::int32_t m_Value = 10;
  std::optional<Layout> m_Shown;  // what the whole surface shows, when one DrawBar drew all of it
};
