// The striped meter on a headless form: its range checks, when it repaints, and where the fill
// ends, read back from the pixels the window shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "controls/progress_bar.h"
#include "support/headless_app.h"

namespace {

using testing_support::HeadlessApp;
using toolkit::Pixel;
using toolkit::PixelFromRGB;

constexpr Pixel kFrame = PixelFromRGB(128, 128, 128);
constexpr Pixel kFill = PixelFromRGB(153, 204, 51);
constexpr Pixel kRest = PixelFromRGB(234, 234, 234);
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A form with one meter at pixel (10, 10), on a background the meter never draws.
class HostForm : public toolkit::Form {
 public:
  HostForm(double meter_width, double meter_height) {
    SetClientSize(3300, 600);
    SetBackColor(toolkit::RGB(10, 20, 30));
    pb = &AddControl<ProgressBar>("pb", 0, 150, 150, meter_width, meter_height);
  }
  ProgressBar* pb;
};

// Compares the meter as the window shows it with the expected picture: the outermost ring in
// the frame grey, green inside up to (not including) pixel column `fill_end`, light grey after.
// Writes the window as PNG when they differ.
void ExpectMeterShows(const HeadlessApp& h, const HostForm& form, int fill_end, const std::string& name) {
  const toolkit::PixelRect b = form.pb->PixelBounds();
  int wrong = 0;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) {
      const bool ring = x == 0 || y == 0 || x == b.w - 1 || y == b.h - 1;
      const Pixel want = ring ? kFrame : x < fill_end ? kFill : kRest;
      const Pixel got = h.Shown(form, b.x + x, b.y + y);
      if (got != want && wrong++ == 0)
        ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << ") of the meter: " << std::hex << got
                      << " instead of " << want;
    }
  if (wrong) {
    const std::string path = ::testing::TempDir() + "progress_bar_" + name + ".png";
    h.display.WriteWindowPng(form.Window(), path);
    ADD_FAILURE() << wrong << " wrong pixels; the window is in " << path;
  }
}

TEST(ProgressBar, RangeChecksRepaintsAndFill) {
  struct Case {
    const char* name;
    double height;  // twips; every meter is 2,775 twips wide, 185 pixels
    std::function<void(ProgressBar&, toolkit::Form&)> act;
    std::int32_t max, min, value;  // read back afterwards
    int repaints;                  // presents the action caused
    int fill_end;                  // pixel column where the green stops
  };
  const auto none = [](ProgressBar&, toolkit::Form&) {};
  const Case cases[] = {
      // F = 15 + (10 x 2,745) \ 100 = 289 twips: green up to pixel column 19.
      {"new_meter", 210, none, 100, 0, 10, 0, 19},
      {"value_zero_all_grey", 210, [](ProgressBar& p, toolkit::Form&) { p.SetValue(0); }, 100, 0, 0, 1, 1},
      {"value_max_all_green", 210, [](ProgressBar& p, toolkit::Form&) { p.SetValue(100); }, 100, 0, 100, 1, 184},
      {"max_zero_refused", 210, [](ProgressBar& p, toolkit::Form&) { p.SetMax(0); }, 100, 0, 10, 0, 19},
      {"max_negative_refused", 210, [](ProgressBar& p, toolkit::Form&) { p.SetMax(-1); }, 100, 0, 10, 0, 19},
      {"max_below_min_refused", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.SetMin(60);
         p.SetMax(50);
       },
       100, 60, 10, 0, 19},
      // A write that leaves the meter's pixels as they are sends nothing to the display.
      {"value_minus_one_refused_nothing_new_shown", 210, [](ProgressBar& p, toolkit::Form&) { p.SetValue(-1); },
       100, 0, 10, 0, 19},
      {"value_max_plus_one_refused_nothing_new_shown", 210, [](ProgressBar& p, toolkit::Form&) { p.SetValue(101); },
       100, 0, 10, 0, 19},
      {"stored_value_nothing_new_shown", 210, [](ProgressBar& p, toolkit::Form&) { p.SetValue(10); }, 100, 0, 10, 0,
       19},
      {"value_moving_less_than_a_pixel_sent_once", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.SetMax(100000);
         p.SetValue(99999);
         p.SetValue(99998);  // 2,759 twips again: the same pixel column
       },
       100000, 0, 99998, 1, 183},
      // But a refused or repeated write after a change not yet drawn shows that change.
      {"refused_value_after_a_new_max_shows_it", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.SetMax(5);
         p.SetValue(-1);
       },
       5, 0, 10, 1, 184},
      {"stored_value_while_a_paint_is_due_redraws", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.Move(p.Left(), p.Top(), p.Width(), p.Height());  // the surface is cleared for a paint
         p.SetValue(10);
       },
       100, 0, 10, 1, 19},
      {"max_below_value_accepted_without_redraw", 210, [](ProgressBar& p, toolkit::Form&) { p.SetMax(5); }, 5, 0,
       10, 0, 19},
      {"max_below_value_then_paint_all_green", 210,
       [](ProgressBar& p, toolkit::Form& f) {
         p.SetMax(5);
         f.Refresh();
       },
       5, 0, 10, 1, 184},
      // 15 + (99,999 x 2,745) \ 100,000 = 2,759 twips, pixel column 183 stays grey.
      {"value_99999_of_100000", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.SetMax(100000);
         p.SetValue(99999);
       },
       100000, 0, 99999, 1, 183},
      {"value_100000_of_100000", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.SetMax(100000);
         p.SetValue(100000);
       },
       100000, 0, 100000, 1, 184},
      // From 100,000 on the fill is still product first, in 64 bits: half a million of a million
      // shows half a bar (1,387 twips), not the empty bar of a quotient taken first.
      {"value_500000_of_1000000", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.SetMax(1000000);
         p.SetValue(500000);
       },
       1000000, 0, 500000, 1, 92},
      {"largest_range_half", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.SetMax(kInt32Max);
         p.SetValue(kInt32Max / 2);
       },
       kInt32Max, 0, kInt32Max / 2, 1, 92},
      {"largest_range_full", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.SetMax(kInt32Max);
         p.SetValue(kInt32Max);
       },
       kInt32Max, 0, kInt32Max, 1, 184},
      // Min only enters through the range: 15 + (50 x 2,745) \ 200 = 701 twips.
      {"fill_measured_from_zero_not_min", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.SetMin(-100);
         p.SetValue(50);
       },
       100, -100, 50, 1, 46},
      {"max_equal_to_min_draws_without_dividing_by_zero", 210,
       [](ProgressBar& p, toolkit::Form&) {
         p.SetMin(100);
         p.SetValue(10);
       },
       100, 100, 10, 1, 1},
      // One pixel high: no row lies inside the frame.
      {"lower_than_15_twips_frame_only", 10, [](ProgressBar& p, toolkit::Form&) { p.SetValue(50); }, 100, 0, 50, 1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessApp h;
    HostForm form(2775, c.height);
    form.Show();
    h.app.DoEvents();
    const int presents_before = h.display.Window(form.Window()).presents;
    c.act(*form.pb, form);
    EXPECT_EQ(h.display.Window(form.Window()).presents - presents_before, c.repaints);
    EXPECT_EQ(form.pb->Max(), c.max);
    EXPECT_EQ(form.pb->Min(), c.min);
    EXPECT_EQ(form.pb->Value(), c.value);
    ExpectMeterShows(h, form, c.fill_end, c.name);
  }
}

TEST(ProgressBar, ValueWrittenWhileHiddenShowsWhenShown) {
  HeadlessApp h;
  HostForm form(2775, 210);
  form.pb->SetVisible(false);
  form.Show();
  h.app.DoEvents();
  // Nothing of it shows while hidden.
  EXPECT_EQ(h.Shown(form, 15, 15), PixelFromRGB(10, 20, 30));
  form.pb->SetMax(1000);
  form.pb->SetValue(500);
  form.pb->SetVisible(true);
  h.app.DoEvents();
  ExpectMeterShows(h, form, 92, "shown_after_hidden");
}

}  // namespace
