// The release command on the main window with the fake block committer: how many blocks it
// takes, what the progress meter is given, the report of the next tick, refusals, and what
// may happen in the events it dispatches (ticks, nested releases, the end of the program).
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "support/main_window.h"
#include "toolkit/application.h"
#include "toolkit/colour.h"

namespace {

using testing_support::GiB;
using testing_support::MainWindow;
using testing_support::MiB;
using toolkit::PixelFromRGB;

std::vector<std::size_t> OneTo(std::size_t n) {
  std::vector<std::size_t> v(n);
  std::iota(v.begin(), v.end(), std::size_t{1});
  return v;
}

// What pb(4) held each time the program asked for a block and each time a block was freed.
struct MeterLog {
  std::vector<std::int32_t> value_at_commit, max_at_commit, value_at_free;

  void Attach(MainWindow& w) {
    w.system.on_commit = [this, &w](std::size_t) {
      value_at_commit.push_back(w.form->pb(4).Value());
      max_at_commit.push_back(w.form->pb(4).Max());
    };
    w.system.on_free = [this, &w](std::size_t) { value_at_free.push_back(w.form->pb(4).Value()); };
  }
};

// The window as the program found it at each memory status read.
struct Sight {
  bool progress_title, progress_meter, report;
  toolkit::Pixel meter_corner;  // pb(4)'s top left pixel (48, 200) on screen
};

// The window on a machine with the given physical memory, watched at every status read.
struct Releaser {
  MainWindow w;
  std::vector<Sight> sights;

  frmMain& StartWith(platform::SIZE_T total_phys, platform::SIZE_T avail_phys) {
    w.system.memory_status.dwTotalPhys = total_phys;
    w.system.memory_status.dwAvailPhys = avail_phys;
    frmMain& f = w.Start();
    w.system.on_memory_status = [this] {
      frmMain& g = *w.form;
      sights.push_back({g.lbl(8).Visible(), g.pb(4).Visible(), g.lbl(4).Visible(), w.h.Shown(g, 48, 200)});
    };
    return f;
  }
  toolkit::Point ReleaseButton() { return MainWindow::Centre(w.form->cmd(1)); }
  void ClickRelease() { w.Click(ReleaseButton()); }
  // The tick after the release, with `avail` bytes of physical memory available.
  void TickWith(platform::SIZE_T avail) {
    w.system.memory_status.dwAvailPhys = avail;
    w.h.Run(1000);
  }
};

constexpr toolkit::Pixel kMeterFrame = PixelFromRGB(128, 128, 128);
constexpr toolkit::Pixel kMeterFill = PixelFromRGB(153, 204, 51);
constexpr toolkit::Pixel kMeterRest = PixelFromRGB(234, 234, 234);

TEST(MainWindowRelease, OneBlockPerMegabyteInUseLessThirtyTwo) {
  struct Case {
    const char* name;
    platform::SIZE_T total, avail;
    std::size_t blocks;
  };
  const Case cases[] = {
      {"1,024 MB with 400 available", 1024 * MiB, 400 * MiB, 592},
      {"33 MB in use", 1024 * MiB, 991 * MiB, 1},
      {"fractions of a megabyte dropped", 1024 * MiB, 990 * MiB - 1, 2},
      {"more than 4 GiB, little in use", 8 * GiB, 8 * GiB - 100 * MiB, 68},
      {"capped at the table's 1,024 slots", 4096 * MiB, 1024 * MiB, 1024},
      {"more than 32 GiB in use", 64 * GiB, 16 * GiB, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindow m;
    m.system.memory_status.dwTotalPhys = c.total;
    m.system.memory_status.dwAvailPhys = c.avail;
    frmMain& f = m.Start();
    MeterLog log;
    log.Attach(m);
    m.Click(MainWindow::Centre(f.cmd(1)));

    const auto n = std::int32_t(c.blocks);
    EXPECT_EQ(m.system.block_requests, c.blocks);
    EXPECT_EQ(m.system.requested_chars, std::vector<std::size_t>(c.blocks, 1048576));
    EXPECT_EQ(m.system.freed_order, OneTo(c.blocks));  // every block, in the order made
    EXPECT_EQ(m.system.live_blocks, 0u);
    EXPECT_EQ(f.pb(4).Max(), 2 * n);
    EXPECT_EQ(log.max_at_commit, std::vector<std::int32_t>(c.blocks, 2 * n));
    // Before block k the meter shows k - 1 (the first sees what an earlier run left).
    for (std::size_t k = 1; k < c.blocks; ++k) EXPECT_EQ(log.value_at_commit[k], std::int32_t(k));
    // When block i is freed the meter shows n + i - 1: n after the allocation loop.
    ASSERT_EQ(log.value_at_free.size(), c.blocks);
    for (std::size_t i = 0; i < c.blocks; ++i) EXPECT_EQ(log.value_at_free[i], n + std::int32_t(i));
    EXPECT_EQ(f.pb(4).Value(), 2 * n);  // full
    EXPECT_FALSE(f.lbl(8).Visible());
    EXPECT_FALSE(f.pb(4).Visible());
    EXPECT_TRUE(f.ReleasePending());
  }
}

TEST(MainWindowRelease, TheMeterRedrawsOnScreenWithEveryBlock) {
  // Sampled at pb(4)'s pixel columns 20 and 170, in its fifth stripe; no event runs in between.
  Releaser t;
  frmMain& f = t.StartWith(1024 * MiB, 400 * MiB);
  std::vector<std::pair<toolkit::Pixel, toolkit::Pixel>> left_right;
  const auto look = [&] { left_right.push_back({t.w.h.Shown(f, 68, 205), t.w.h.Shown(f, 218, 205)}); };
  t.w.system.on_commit = [&](std::size_t k) {
    if (k == 2) look();  // 1 of 1,184
  };
  t.w.system.on_free = [&](std::size_t i) {
    if (i == 1 || i == 592) look();  // 592, then 1,183
  };
  t.ClickRelease();
  using P = std::pair<toolkit::Pixel, toolkit::Pixel>;
  EXPECT_EQ(left_right, (std::vector<P>{{kMeterRest, kMeterRest}, {kMeterFill, kMeterRest}, {kMeterFill, kMeterFill}}));
}

TEST(MainWindowRelease, WithLittleInUseNothingIsAllocatedAndTheReportStillFollows) {
  struct Case {
    const char* name;
    platform::SIZE_T total, avail;
  };
  const Case cases[] = {
      {"32 MB in use", 1024 * MiB, 992 * MiB},
      {"nothing in use", 1024 * MiB, 1024 * MiB},
      {"more available than the total", 1024 * MiB, 1100 * MiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Releaser t;
    frmMain& f = t.StartWith(c.total, c.avail);
    EXPECT_EQ(t.w.h.Shown(f, 48, 200), PixelFromRGB(244, 244, 244));
    t.ClickRelease();
    EXPECT_EQ(t.w.system.block_requests, 0u);
    EXPECT_EQ(f.pb(4).Max(), 100);
    EXPECT_EQ(f.pb(4).Value(), 10);
    // At the status read the title and meter were up, and the meter already painted.
    ASSERT_EQ(t.sights.size(), 1u);
    EXPECT_TRUE(t.sights[0].progress_title);
    EXPECT_TRUE(t.sights[0].progress_meter);
    EXPECT_FALSE(t.sights[0].report);
    EXPECT_EQ(t.sights[0].meter_corner, kMeterFrame);
    // And now they are gone again, from the screen as well.
    EXPECT_FALSE(f.lbl(8).Visible());
    EXPECT_FALSE(f.pb(4).Visible());
    EXPECT_EQ(t.w.h.Shown(f, 48, 200), PixelFromRGB(244, 244, 244));
    t.TickWith(c.avail);
    EXPECT_TRUE(f.lbl(4).Visible());
    EXPECT_EQ(f.lbl(4).Caption(), "Successfully released 0M memory");
  }
}

TEST(MainWindowRelease, AMeterMaximumThatIsRefusedKeepsTheLastRun) {
  Releaser t;
  frmMain& f = t.StartWith(1024 * MiB, 400 * MiB);
  t.ClickRelease();
  EXPECT_EQ(f.pb(4).Max(), 1184);
  t.w.system.memory_status.dwAvailPhys = 1000 * MiB;
  t.ClickRelease();
  EXPECT_EQ(t.w.system.block_requests, 592u);
  EXPECT_EQ(f.pb(4).Max(), 1184);
  EXPECT_EQ(f.pb(4).Value(), 1184);
}

TEST(MainWindowRelease, TheNextTickReportsTheGain) {
  struct Case {
    const char* name;
    platform::SIZE_T total, before, after;
    const char* report;
  };
  const Case cases[] = {
      {"1.9 MB more", 1024 * MiB, 400 * MiB, 400 * MiB + 19 * MiB / 10, "Successfully released 1M memory"},
      {"less than before", 1024 * MiB, 400 * MiB, 399 * MiB, "Successfully released 0M memory"},
      {"one byte less", 1024 * MiB, 400 * MiB, 400 * MiB - 1, "Successfully released 0M memory"},
      {"unchanged", 1024 * MiB, 400 * MiB, 400 * MiB, "Successfully released 0M memory"},
      {"half a gigabyte", 1024 * MiB, 400 * MiB, 912 * MiB, "Successfully released 512M memory"},
      {"more than 4 GiB gained", 64 * GiB, 16 * GiB, 40 * GiB, "Successfully released 24576M memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Releaser t;
    frmMain& f = t.StartWith(c.total, c.before);
    t.ClickRelease();
    t.w.system.memory_status.dwAvailPhys = c.after;
    t.w.h.Run(990);
    EXPECT_FALSE(f.lbl(4).Visible());  // not before the tick
    t.w.h.Run(10);
    EXPECT_TRUE(f.lbl(4).Visible());
    EXPECT_EQ(f.lbl(4).Caption(), c.report);
    EXPECT_FALSE(f.ReleasePending());
    // Once only: the following ticks leave it as it is.
    t.w.system.memory_status.dwAvailPhys = c.total;
    t.w.h.Run(2000);
    EXPECT_EQ(f.lbl(4).Caption(), c.report);
  }
}

TEST(MainWindowRelease, TheReportIsGreenAndBoldOnScreen) {
  Releaser t;
  frmMain& f = t.StartWith(1024 * MiB, 400 * MiB);
  t.ClickRelease();
  t.TickWith(600 * MiB);
  EXPECT_EQ(f.lbl(4).ForeColor(), 0x229966u);
  EXPECT_TRUE(f.lbl(4).Font().Bold);
  EXPECT_EQ(f.lbl(4).Font().Name, "宋体");
  EXPECT_EQ(f.lbl(4).Font().Size, 9);
  const toolkit::PixelRect box = f.lbl(4).PixelBounds();
  int green = 0;
  for (int y = box.y; y < box.Bottom(); ++y)
    for (int x = box.x; x < box.Right(); ++x) green += t.w.h.Shown(f, x, y) == PixelFromRGB(102, 153, 34);
  EXPECT_GT(green, 30);
}

TEST(MainWindowRelease, ASecondReleaseHidesTheFirstReportAndReplacesIt) {
  Releaser t;
  frmMain& f = t.StartWith(1024 * MiB, 400 * MiB);
  t.ClickRelease();
  t.TickWith(500 * MiB);
  ASSERT_EQ(f.lbl(4).Caption(), "Successfully released 100M memory");
  t.sights.clear();
  t.ClickRelease();
  ASSERT_EQ(t.sights.size(), 1u);
  EXPECT_FALSE(t.sights[0].report);  // hidden before the release read anything
  EXPECT_FALSE(f.lbl(4).Visible());
  t.TickWith(530 * MiB);
  EXPECT_TRUE(f.lbl(4).Visible());
  EXPECT_EQ(f.lbl(4).Caption(), "Successfully released 30M memory");
}

TEST(MainWindowRelease, ARefusedBlockEndsTheAllocationAndEverythingMadeIsFreed) {
  struct Case {
    std::size_t refused;  // the first block request refused
  };
  const Case cases[] = {{1}, {2}, {101}, {592}};
  for (const Case& c : cases) {
    SCOPED_TRACE("refused from block " + std::to_string(c.refused));
    Releaser t;
    frmMain& f = t.StartWith(1024 * MiB, 400 * MiB);
    t.w.system.refuse_from_block = c.refused;
    MeterLog log;
    log.Attach(t.w);
    t.ClickRelease();
    const std::size_t made = c.refused - 1;
    EXPECT_EQ(t.w.system.block_requests, c.refused);  // none after the refusal
    EXPECT_EQ(t.w.system.freed_order, OneTo(made));
    EXPECT_EQ(t.w.system.live_blocks, 0u);
    EXPECT_EQ(f.pb(4).Max(), 1184);
    for (std::size_t k = 1; k < log.value_at_commit.size(); ++k) EXPECT_EQ(log.value_at_commit[k], std::int32_t(k));
    for (std::int32_t v : log.value_at_free) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 1184);
    }
    EXPECT_EQ(f.pb(4).Value(), 1184);  // the meter ends full
    EXPECT_FALSE(f.pb(4).Visible());
    EXPECT_FALSE(f.lbl(8).Visible());
    t.TickWith(450 * MiB);
    EXPECT_EQ(f.lbl(4).Caption(), "Successfully released 50M memory");
  }
}

TEST(MainWindowRelease, ATickDueDuringTheReleaseReportsWhileTheMeterIsStillShown) {
  Releaser t;
  frmMain& f = t.StartWith(1024 * MiB, 400 * MiB);
  t.w.system.on_commit = [&](std::size_t k) {
    if (k != 592) return;
    t.w.system.memory_status.dwAvailPhys = 500 * MiB;
    t.w.h.display.AdvanceTime(1000);  // the tick falls due; the loops dispatch nothing
  };
  t.ClickRelease();
  // Two reads: the release's own, and the tick's, made while the meter was up.
  ASSERT_EQ(t.sights.size(), 2u);
  EXPECT_TRUE(t.sights[1].progress_meter);
  EXPECT_TRUE(t.sights[1].progress_title);
  EXPECT_EQ(t.w.system.freed_order.size(), 592u);
  // That tick made the report.
  EXPECT_TRUE(f.lbl(4).Visible());
  EXPECT_EQ(f.lbl(4).Caption(), "Successfully released 100M memory");
  EXPECT_FALSE(f.ReleasePending());
  EXPECT_EQ(f.lbl(0).Caption(), "物理内存  500M/1024M");
  EXPECT_FALSE(f.pb(4).Visible());
}

TEST(MainWindowRelease, AClickDispatchedInsideTheReleaseRunsANestedOne) {
  struct Case {
    const char* name;
    bool queued_with_the_first;  // dispatched at the first pump, else at the last pumps
  };
  const Case cases[] = {{"before the blocks", true}, {"after the blocks", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Releaser t;
    frmMain& f = t.StartWith(1024 * MiB, 400 * MiB);
    MeterLog log;
    log.Attach(t.w);
    const auto record = t.w.system.on_commit;
    // The first run to allocate sees 592 blocks; when it has made them, 900 MB are available,
    // so the other sees 92.
    t.w.system.on_commit = [&, record](std::size_t k) {
      record(k);
      if (k != 592) return;
      t.w.system.memory_status.dwAvailPhys = 900 * MiB;
      if (!c.queued_with_the_first) t.w.QueueClick(t.ReleaseButton());
    };
    t.w.QueueClick(t.ReleaseButton());
    if (c.queued_with_the_first) t.w.QueueClick(t.ReleaseButton());
    t.w.h.app.DoEvents();

    EXPECT_EQ(t.w.system.block_requests, 592u + 92u);
    EXPECT_EQ(t.w.system.freed_order, OneTo(592 + 92));  // each run freed its own, in order
    EXPECT_EQ(t.w.system.live_blocks, 0u);
    std::vector<std::int32_t> maxima(592, 1184);
    maxima.insert(maxima.end(), 92, 184);
    EXPECT_EQ(log.max_at_commit, maxima);
    for (std::int32_t v : log.value_at_free) EXPECT_LE(v, 1184);
    EXPECT_EQ(f.pb(4).Max(), 184);
    EXPECT_FALSE(f.pb(4).Visible());
    EXPECT_FALSE(f.lbl(8).Visible());
    // The report measures from the start of the run that read the memory status last.
    t.TickWith(950 * MiB);
    EXPECT_EQ(f.lbl(4).Caption(), "Successfully released 50M memory");
  }
}

TEST(MainWindowRelease, EndingTheProgramInsideTheReleaseStopsAtOnce) {
  enum class How { ExitButton, AltX, CloseButton };
  struct Case {
    const char* name;
    How how;
    bool at_first_pump;
  };
  const Case cases[] = {
      {"exit button, first pump", How::ExitButton, true},   {"exit button, last pumps", How::ExitButton, false},
      {"Alt+X, first pump", How::AltX, true},               {"Alt+X, last pumps", How::AltX, false},
      {"close button, first pump", How::CloseButton, true}, {"close button, last pumps", How::CloseButton, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Releaser t;
    frmMain& f = t.StartWith(1024 * MiB, 400 * MiB);
    const auto end_it = [&] {
      switch (c.how) {
        case How::ExitButton: t.w.QueueClick(MainWindow::Centre(f.cmd(0))); break;
        case How::AltX: t.w.QueueAltKey('X'); break;
        case How::CloseButton: t.w.QueueClick({352, 9}); break;
      }
    };
    if (!c.at_first_pump)
      t.w.system.on_commit = [&](std::size_t k) {
        if (k == 592) end_it();
      };
    t.w.QueueClick(t.ReleaseButton());
    if (c.at_first_pump) end_it();
    const int reads = t.w.system.memory_status_calls;

    EXPECT_THROW(t.w.h.app.DoEvents(), toolkit::EndProgram);
    EXPECT_TRUE(t.w.h.app.Ended());
    EXPECT_EQ(t.w.system.block_requests, c.at_first_pump ? 0u : 592u);
    EXPECT_EQ(t.w.system.live_blocks, 0u);
    EXPECT_EQ(t.w.system.freed_order.size(), t.w.system.blocks_committed);
    // Nothing after the click ran: the meter was never hidden, and no handler runs any more.
    EXPECT_TRUE(f.pb(4).Visible());
    EXPECT_TRUE(f.lbl(8).Visible());
    t.w.h.Run(11000);
    EXPECT_EQ(t.w.system.memory_status_calls, reads + (c.at_first_pump ? 0 : 1));
  }
}

TEST(MainWindowRelease, TheButtonAndItsAccessKeyBothStartIt) {
  struct Case {
    const char* name;
    char key;  // 0: a mouse click
  };
  const Case cases[] = {{"mouse click", 0}, {"Alt+C", 'C'}, {"Alt+c", 'c'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Releaser t;
    frmMain& f = t.StartWith(1024 * MiB, 400 * MiB);
    if (c.key)
      t.w.QueueAltKey(c.key);
    else
      t.w.QueueClick(t.ReleaseButton());
    t.w.h.app.DoEvents();
    EXPECT_EQ(t.w.system.block_requests, 592u);
    EXPECT_TRUE(f.ReleasePending());
    EXPECT_FALSE(t.w.h.app.Ended());
  }
}

}  // namespace
