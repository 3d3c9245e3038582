// The memory release in the real program: its progress meter and label while it commits real
// memory, then the report of the gain, from the button and from its access key.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "e2e/support/memory_ballast.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/release_progress.h"

namespace e2e {
namespace {

// The highest resident size a process reaches while this watch runs, read as often as the
// kernel lets us: the release holds its blocks only for a moment.
class ResidentPeak {
 public:
  explicit ResidentPeak(pid_t pid)
      : thread_([this, pid] {
          while (!stop_) {
            if (const auto kb = ResidentKb(pid)) peak_ = std::max(peak_.load(), *kb);
            std::this_thread::sleep_for(1ms);
          }
        }) {}
  ~ResidentPeak() { Stop(); }
  long Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return peak_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> peak_{0};
  std::thread thread_;
};

int ReportPixels(const Image& i) { return CountColour(i, layout::kReport, colours::kReportText); }

// The report's part right of the progress meter, which the meter never covers.
int ReportPixelsBesideTheMeter(const Image& i) {
  const Rect r = layout::kReport;
  const int from = layout::kProgressMeter.Right() + 1;
  return CountColour(i, {from, r.y, r.x + r.width - from, r.height}, colours::kReportText);
}

struct Trigger {
  const char* name;
  bool (*start)(OrvaneApp&);
};

TEST(X11Release, CommitsMemoryWithAProgressMeterThenReportsTheGain) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  {
    const auto first = app.Capture();
    ASSERT_TRUE(first);
    EXPECT_TRUE(ReleaseProgressGone(*first)) << "the progress meter shows before any release";
    EXPECT_EQ(ReportPixels(*first), 0) << "a report shows before any release";
  }
  // Memory in use by another program, here this test, gives the release something to take
  // and keeps it long enough on screen to be seen, even on an idle machine.
  const long available = AvailableMegabytes();
  MemoryBallast ballast(available > 2048 ? 256 : available > 1024 ? 64 : 0);

  const Trigger triggers[] = {
      {"click on the release button",
       [](OrvaneApp& a) {
         return a.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY());
       }},
      // The second run also shows that a new release hides the last report first.
      {"Alt+C", [](OrvaneApp& a) { return a.Keys("alt+c"); }},
  };
  for (const Trigger& t : triggers) {
    SCOPED_TRACE(t.name);
    const auto resident_before = app.ResidentKb();
    ASSERT_TRUE(resident_before);
    ResidentPeak peak(app.Pid());
    ASSERT_TRUE(t.start(app));

    bool saw_progress = false;
    bool report_hidden_during_progress = true;
    const auto done = app.WaitForImage(
        [&](const Image& i) {
          if (ReleaseProgressShown(i)) {
            saw_progress = true;
            // While the meter is short of full the blocks are still being made, before any
            // tick could report: the previous report must be gone. Its part beside the meter,
            // which the meter cannot cover, tells.
            const Rect m = layout::kProgressMeter;
            const int fill = FillEnd(i, m);
            if (fill > 0 && fill < m.Right() && ReportPixelsBesideTheMeter(i) > 0) {
              report_hidden_during_progress = false;
            }
          }
          return ReleaseProgressGone(i) && ReportPixels(i) > 40;
        },
        20s);
    const long resident_peak = peak.Stop();
    ASSERT_TRUE(done) << "the progress meter did not give way to the green report";
    EXPECT_TRUE(saw_progress) << "no capture showed \"调整进度\" over the progress meter";
    EXPECT_TRUE(report_hidden_during_progress) << "the last report stayed while the release ran";
    // Blocks of two megabytes for every megabyte in use beyond 32: the program's resident size
    // must have risen well beyond its idle size for a moment.
    EXPECT_GT(resident_peak - *resident_before, 32 * 1024)
        << "resident " << *resident_before << " kB before, at most " << resident_peak << " kB during";
    // Every block is given back.
    const bool settled = PollUntil(
        [&] {
          const auto now = app.ResidentKb();
          return now && *now < *resident_before + 16 * 1024;
        },
        5s, 50ms);
    EXPECT_TRUE(settled) << "the release kept its blocks";
  }

  // The status ticks go on after the releases: a change of the available memory shows.
  const auto before = app.Capture();
  ASSERT_TRUE(before);
  if (ballast.Held()) {
    ballast.Release();
  } else {
    ballast.Take(64);
  }
  const auto changed = app.WaitForImage(
      [&](const Image& now) { return AreaDiffers(*before, now, layout::kTextLine[0]); }, 4s);
  EXPECT_TRUE(changed) << "the physical memory line stopped following the figures";
  EXPECT_TRUE(app.Running());
}

}  // namespace
}  // namespace e2e
