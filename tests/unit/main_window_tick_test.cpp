// The main window's definition, start-up and status tick: the window it defines, the four lines
// and their meters from fake memory and processor figures on the virtual clock, the timers,
// and which mouse presses drag the window.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/build_texts.h"
#include "support/caption_pixels.h"
#include "support/main_window.h"
#include "toolkit/colour.h"

namespace {

using testing_support::CaptionFitsItsBox;
using testing_support::CaptionPixelsAmiss;
using testing_support::GiB;
using testing_support::HookedServices;
using testing_support::MainWindow;
using testing_support::Memory;
using testing_support::MiB;
using toolkit::PixelFromRGB;

// Pixels of a label's box, less its bottom row (the meter below starts there), drawn darker
// than the window's background: the text's strokes.
int InkIn(const MainWindow& w, const toolkit::Control& c) {
  const toolkit::PixelRect b = c.PixelBounds();
  int ink = 0;
  for (int y = b.y; y < b.Bottom() - 1; ++y)
    for (int x = b.x; x < b.Right(); ++x) ink += toolkit::PixelRed(w.h.Shown(*w.form, x, y)) < 160;
  return ink;
}

std::vector<toolkit::Pixel> ShownPixels(const MainWindow& w, const toolkit::Control& c) {
  const toolkit::PixelRect b = c.PixelBounds();
  std::vector<toolkit::Pixel> out;
  for (int y = b.y; y < b.Bottom(); ++y)
    for (int x = b.x; x < b.Right(); ++x) out.push_back(w.h.Shown(*w.form, x, y));
  return out;
}

TEST(MainWindowTick, FirstAppearanceHasAllFourLinesFilled) {
  struct Case {
    const char* name;
    int first_result;
    const char* processor_line;
  };
  const Case cases[] = {
      {"a measured load", 37, "CPU Usage  37%"},
      {"idle", 0, "CPU Usage  0%"},
      {"fully busy", 100, "CPU Usage  100%"},
      // The meter refuses these and keeps its initial 10.
      {"a failed query", HookedServices::kQueryFails, "CPU Usage  10%"},
      {"above 100", 101, "CPU Usage  10%"},
      {"below 0", -5, "CPU Usage  10%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindow w;
    w.system.ScriptLoad({c.first_result});
    w.form = std::make_unique<frmMain>(w.system);
    w.form->Show();
    // Filled by Load, before anything was dispatched.
    frmMain& f = *w.form;
    EXPECT_EQ(f.lbl(0).Caption(), "物理内存  400M/1024M");
    EXPECT_EQ(f.lbl(1).Caption(), "虚拟内存  1900M/2047M");
    EXPECT_EQ(f.lbl(2).Caption(), "页面文件  1500M/2048M");
    EXPECT_EQ(f.lbl(3).Caption(), c.processor_line);
    // And on the first frame the window shows.
    w.h.app.DoEvents();
    for (int i = 0; i < 4; ++i) EXPECT_GT(InkIn(w, f.lbl(i)), 20) << "lbl(" << i << ")";
  }
}

TEST(MainWindowTick, TextsAndMetersShowMegabyteFigures) {
  struct Case {
    const char* name;
    platform::MEMORYSTATUS memory;
    const char* physical;
    const char* virtual_space;
    const char* page_file;
  };
  const Case cases[] = {
      {"fractions are dropped",
       Memory(511 * MiB + MiB - 1, 200 * MiB + MiB / 2, 2047 * MiB + 1, 1900 * MiB + 1, 1535 * MiB, 1000 * MiB + 7),
       "物理内存  200M/511M", "虚拟内存  1900M/2047M", "页面文件  1000M/1535M"},
      {"2 GiB and more are unsigned", Memory(3 * GiB, 2 * GiB + 5 * MiB, 4 * GiB - 1, 3 * GiB, 3 * GiB, 2 * GiB),
       "物理内存  2053M/3072M", "虚拟内存  3072M/4095M", "页面文件  2048M/3072M"},
      {"the largest 32-bit count", Memory(4294967295, 4294967295, 4294967295, 0, 4294967295, 1048575),
       "物理内存  4095M/4095M", "虚拟内存  0M/4095M", "页面文件  0M/4095M"},
      {"above 4 GiB the true figure",
       Memory(16 * GiB, 12 * GiB, 128 * 1024 * GiB, 100 * 1024 * GiB, 24 * GiB, 20 * GiB + 1),
       "物理内存  12288M/16384M", "虚拟内存  104857600M/134217728M", "页面文件  20480M/24576M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindow w;
    w.system.memory_status = c.memory;
    frmMain& f = w.Start();
    EXPECT_EQ(f.lbl(0).Caption(), c.physical);
    EXPECT_EQ(f.lbl(1).Caption(), c.virtual_space);
    EXPECT_EQ(f.lbl(2).Caption(), c.page_file);
    EXPECT_EQ(f.pb(0).Max(), std::int32_t(c.memory.dwTotalPhys / MiB));
    EXPECT_EQ(f.pb(0).Value(), std::int32_t(c.memory.dwAvailPhys / MiB));
    EXPECT_EQ(f.pb(1).Max(), std::int32_t(c.memory.dwTotalVirtual / MiB));
    EXPECT_EQ(f.pb(2).Max(), std::int32_t(c.memory.dwTotalPageFile / MiB));
    // A later tick shows the same, as nothing changed.
    w.h.Run(1000);
    EXPECT_EQ(f.lbl(0).Caption(), c.physical);
  }
}

// The longest lines the 64-bit builds show: their address space is a nine-digit figure of
// megabytes, and so is what is left of it. Each line reaches the screen to its last "M", and
// its advance fits its box.
TEST(MainWindowTick, TheWidestFiguresShowWhole) {
  constexpr platform::SIZE_T TiB = 1024 * 1024 * MiB;
  struct Case {
    const char* name;
    platform::MEMORYSTATUS memory;
    const char* physical;
    const char* virtual_space;
    const char* page_file;
  };
  const Case cases[] = {
      {"x86-64 Linux: 128 TiB of address space",
       Memory(16 * GiB, 12 * GiB, 128 * TiB, 134217716 * MiB, 24 * GiB, 20 * GiB),
       "物理内存  12288M/16384M", "虚拟内存  134217716M/134217728M", "页面文件  20480M/24576M"},
      // The user space of a 64-bit Windows process ends 64 KiB below 128 TiB and starts 64 KiB
      // above 0.
      {"64-bit Windows: 128 TiB less 128 KiB", Memory(32 * GiB, 30 * GiB, 128 * TiB - 131072,
                                                     128 * TiB - 131072 - 88 * MiB, 36 * GiB, 33 * GiB),
       "物理内存  30720M/32768M", "虚拟内存  134217639M/134217727M", "页面文件  33792M/36864M"},
      {"arm64 Linux: 256 TiB, all but a megabyte free",
       Memory(8 * GiB, 7 * GiB, 256 * TiB, 256 * TiB - MiB, 8 * GiB, 7 * GiB),
       "物理内存  7168M/8192M", "虚拟内存  268435455M/268435456M", "页面文件  7168M/8192M"},
      // Physical memory and page file reach nine digits only from 95 TiB.
      {"the largest machines: 64 TiB of memory and 16 TiB of swap",
       Memory(64 * TiB, 64 * TiB - MiB, 128 * TiB, 128 * TiB - 512 * GiB, 80 * TiB, 80 * TiB - MiB),
       "物理内存  67108863M/67108864M", "虚拟内存  133693440M/134217728M", "页面文件  83886079M/83886080M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindow w;
    w.system.memory_status = c.memory;
    frmMain& f = w.Start();
    ASSERT_EQ(f.lbl(0).Caption(), c.physical);
    ASSERT_EQ(f.lbl(1).Caption(), c.virtual_space);
    ASSERT_EQ(f.lbl(2).Caption(), c.page_file);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(CaptionPixelsAmiss(w.h, f, f.lbl(i)), 0) << f.lbl(i).Caption();
      EXPECT_TRUE(CaptionFitsItsBox(f.lbl(i))) << f.lbl(i).Caption();
    }
  }
}

TEST(MainWindowTick, LinesFollowTheFiguresOfEachTick) {
  MainWindow w;
  w.system.ScriptLoad({25, 64});
  frmMain& f = w.Start();
  w.system.memory_status.dwAvailPhys = 300 * MiB;
  w.system.memory_status.dwAvailVirtual = 10 * MiB;
  w.system.memory_status.dwAvailPageFile = 0;
  w.h.Run(1000);
  EXPECT_EQ(f.lbl(0).Caption(), "物理内存  300M/1024M");
  EXPECT_EQ(f.lbl(1).Caption(), "虚拟内存  10M/2047M");
  EXPECT_EQ(f.lbl(2).Caption(), "页面文件  0M/2048M");
  EXPECT_EQ(f.lbl(3).Caption(), "CPU Usage  64%");
  EXPECT_EQ(f.pb(0).Value(), 300);
  EXPECT_EQ(f.pb(3).Value(), 64);
}

TEST(MainWindowTick, TotalsAreReadOnceAndAGrownPageFileIsRefused) {
  MainWindow w;
  w.system.memory_status = Memory(1024 * MiB, 400 * MiB, 2047 * MiB, 1900 * MiB, 1000 * MiB, 400 * MiB);
  frmMain& f = w.Start();
  const std::vector<toolkit::Pixel> bar = ShownPixels(w, f.pb(2));

  // The page file grew: more is available than the start-up total, and the total is larger.
  w.system.memory_status.dwTotalPageFile = 2000 * MiB;
  w.system.memory_status.dwTotalPhys = 2048 * MiB;
  w.system.memory_status.dwAvailPageFile = 1200 * MiB;
  w.h.Run(1000);
  EXPECT_EQ(f.lbl(2).Caption(), "页面文件  400M/1000M");
  EXPECT_EQ(f.pb(2).Value(), 400);
  EXPECT_EQ(f.pb(2).Max(), 1000);
  EXPECT_EQ(ShownPixels(w, f.pb(2)), bar);
  EXPECT_EQ(f.lbl(0).Caption(), "物理内存  400M/1024M");

  struct Step {
    platform::SIZE_T available;
    const char* text;
  };
  const Step steps[] = {
      {700 * MiB, "页面文件  700M/1000M"},   // accepted again, against the old total
      {1000 * MiB, "页面文件  1000M/1000M"},  // the maximum itself is in range
      {1001 * MiB, "页面文件  1000M/1000M"},
  };
  for (const Step& s : steps) {
    w.system.memory_status.dwAvailPageFile = s.available;
    w.h.Run(1000);
    EXPECT_EQ(f.lbl(2).Caption(), s.text);
  }
  EXPECT_EQ(f.pb(2).Max(), 1000);
}

TEST(MainWindowTick, ATotalUnreadableAtStartUpIsTakenFromTheFirstReadingThatHasIt) {
  MainWindow w;
  // /proc/meminfo could not be read at start-up: no physical or page file figure at all.
  w.system.memory_status = Memory(0, 0, 2047 * MiB, 1900 * MiB, 0, 0);
  frmMain& f = w.Start();
  EXPECT_EQ(f.lbl(0).Caption(), "物理内存  0M/100M");
  EXPECT_EQ(f.lbl(2).Caption(), "页面文件  0M/100M");

  struct Step {
    platform::MEMORYSTATUS memory;
    const char* physical;
    const char* page_file;
  };
  const Step steps[] = {
      // Half a megabyte is no total either.
      {Memory(MiB / 2, 0, 2047 * MiB, 1900 * MiB, 0, 0), "物理内存  0M/100M", "页面文件  0M/100M"},
      // The file reads well again: from here on the meters have the totals.
      {Memory(1024 * MiB, 400 * MiB, 2047 * MiB, 1900 * MiB, 2048 * MiB, 1500 * MiB), "物理内存  400M/1024M",
       "页面文件  1500M/2048M"},
      // And keep them, as totals read at start-up are kept.
      {Memory(4096 * MiB, 900 * MiB, 2047 * MiB, 1900 * MiB, 4096 * MiB, 900 * MiB), "物理内存  900M/1024M",
       "页面文件  900M/2048M"},
      {Memory(0, 0, 2047 * MiB, 1900 * MiB, 0, 0), "物理内存  0M/1024M", "页面文件  0M/2048M"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.physical);
    w.system.memory_status = s.memory;
    w.h.Run(1000);
    EXPECT_EQ(f.lbl(0).Caption(), s.physical);
    EXPECT_EQ(f.lbl(2).Caption(), s.page_file);
    EXPECT_EQ(f.lbl(1).Caption(), "虚拟内存  1900M/2047M");
  }
}

TEST(MainWindowTick, RefusedProcessorResultsKeepThePreviousText) {
  struct Sample {
    int result;
    const char* text;
  };
  const Sample samples[] = {
      {37, "CPU Usage  37%"},  // Load's tick
      {HookedServices::kQueryFails, "CPU Usage  37%"},
      {101, "CPU Usage  37%"},
      {-1, "CPU Usage  37%"},  // measured, not failed: idle time grew faster than the clock
      {-5, "CPU Usage  37%"},
      {100, "CPU Usage  100%"},
      {0, "CPU Usage  0%"},
  };
  MainWindow w;
  std::vector<int> script;
  for (const Sample& s : samples) script.push_back(s.result);
  w.system.ScriptLoad(script);
  frmMain& f = w.Start();
  for (std::size_t i = 0; i < std::size(samples); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    if (i > 0) w.h.Run(1000);
    EXPECT_EQ(f.lbl(3).Caption(), samples[i].text);
    EXPECT_EQ(f.pb(3).Max(), 100);
  }
}

TEST(MainWindowTick, TicksEverySecondAndTrimsEveryTenSecondsAndOnResize) {
  MainWindow w;
  frmMain& f = w.Start();
  EXPECT_EQ(f.tmrCupUsage.Interval(), 1000);
  EXPECT_EQ(f.tim.Interval(), 10000);
  EXPECT_TRUE(f.tmrCupUsage.Enabled());
  EXPECT_TRUE(f.tim.Enabled());
  EXPECT_EQ(w.system.trims, 1);  // the Resize of showing the window
  EXPECT_EQ(w.system.memory_status_calls, 2);  // Load, and its own tick

  w.system.memory_status.dwAvailPhys = 300 * MiB;
  w.h.Run(990);
  EXPECT_EQ(f.lbl(0).Caption(), "物理内存  400M/1024M");
  w.h.Run(10);
  EXPECT_EQ(f.lbl(0).Caption(), "物理内存  300M/1024M");
  EXPECT_EQ(w.system.memory_status_calls, 3);

  w.h.Run(8990);  // 9,990 ms after load
  EXPECT_EQ(w.system.trims, 1);
  w.h.Run(10);
  EXPECT_EQ(w.system.trims, 2);
  w.h.Run(10000);
  EXPECT_EQ(w.system.trims, 3);
  EXPECT_EQ(w.system.memory_status_calls, 2 + 20);
  EXPECT_EQ(w.system.other_working_set_calls, 0);
}

TEST(MainWindowTick, ATickBeforeLoadCannotHappen) {
  // Timers count from Load: a window built and left alone reads nothing and does not crash.
  MainWindow w;
  w.form = std::make_unique<frmMain>(w.system);
  w.h.Run(2000);
  EXPECT_EQ(w.system.memory_status_calls, 0);
  w.form->Show();
  EXPECT_EQ(w.system.memory_status_calls, 2);
  w.h.Run(990);
  EXPECT_EQ(w.system.memory_status_calls, 2);
  w.h.Run(10);
  EXPECT_EQ(w.system.memory_status_calls, 3);
}

// What the window starts with: texts, colours, fonts and what is visible. Where each control
// stands is pinned by the pixel tests of the controls and the end-to-end layout.
// What the window definition must give, whatever its numbers: the window at its size in the
// middle of the screen, the texts a user reads, every caption inside its label's box (a label
// clips, so a wider text would lose its end), and the focus on the release button.
TEST(MainWindowTick, EveryCaptionFitsItsBoxAndTheFocusStartsOnTheReleaseButton) {
  MainWindow w;
  frmMain& f = w.Start();

  EXPECT_EQ(f.Caption(), "Orvane内存整理器");
  EXPECT_EQ(f.Width(), 381 * 15);
  EXPECT_EQ(f.Height(), 297 * 15);
  EXPECT_EQ(f.ScreenPosition(), (toolkit::Point{(1024 - 381) / 2, (768 - 297) / 2}));
  ASSERT_TRUE(f.Icon());
  EXPECT_EQ(f.Icon()->Width(), 80);
  EXPECT_EQ(f.Icon()->Height(), 80);

  // The fixed texts; the four figure lines are the other tests' business.
  const std::pair<int, std::string> texts[] = {
      {8, "调整进度"}, {5, "提示"}, {7, ">>点这里资助本软件"}, {12, build_texts::ContactLine},
      {9, "主页:"},    {10, build_texts::HomepageUrl}, {11, "主页:"}, {6, build_texts::ContactEmail},
  };
  for (const auto& [index, text] : texts) EXPECT_EQ(f.lbl(index).Caption(), text) << "lbl(" << index << ")";

  const auto fits = [](const toolkit::Label& l) {
    return toolkit::FontEngine::Default().Measure(l.Font(), l.Caption()).width <= l.Width() / 15;
  };
  f.lbl.ForEach([&](int i, toolkit::Label& l) {
    EXPECT_TRUE(fits(l)) << "lbl(" << i << ") \"" << l.Caption() << "\" is cut off";
  });
  // The report at four digits, bold as it is shown.
  toolkit::Label& report = f.lbl(4);
  report.SetCaption("Successfully released 9999M memory");
  EXPECT_TRUE(fits(report)) << report.Caption() << " is cut off";

  EXPECT_EQ(f.FocusedControl(), &f.cmd(1));
  // The frame's first paint set the skin's background, which the bare window shows.
  EXPECT_EQ(w.h.Shown(f, 30, 150), PixelFromRGB(244, 244, 244));

  // The separator ramp at its natural size, not stretched.
  const toolkit::Image& separator = f.Image1(0);
  ASSERT_TRUE(separator.Picture());
  EXPECT_EQ(separator.Picture()->Width(), 276);
  EXPECT_EQ(separator.Picture()->Height(), 1);
  EXPECT_FALSE(separator.Stretch());
  struct Sample {
    int x;
    toolkit::Pixel colour;
  };
  const Sample ramp[] = {{0, PixelFromRGB(116, 5, 14)},     {3, PixelFromRGB(127, 0, 0)},
                         {60, PixelFromRGB(156, 50, 52)},   {120, PixelFromRGB(178, 102, 102)},
                         {180, PixelFromRGB(204, 154, 155)}, {240, PixelFromRGB(229, 203, 204)},
                         {275, PixelFromRGB(243, 234, 235)}};
  for (const Sample& s : ramp) EXPECT_EQ(w.h.Shown(f, 48 + s.x, 237), s.colour) << "ramp pixel " << s.x;
}

TEST(MainWindowTick, AnyButtonOnTheBareWindowDragsItAndNothingElseDoes) {
  using Where = std::function<toolkit::Point(frmMain&)>;
  const auto fixed = [](int x, int y) { return Where([=](frmMain&) { return toolkit::Point{x, y}; }); };
  const auto centre = [](auto pick) { return Where([=](frmMain& f) { return MainWindow::Centre(pick(f)); }); };
  struct Case {
    const char* where;
    Where at;
    int button;
    bool drags;
  };
  const Case cases[] = {
      {"bare, left", fixed(30, 150), toolkit::kLeftButton, true},
      {"bare, right", fixed(30, 150), toolkit::kRightButton, true},
      {"bare, middle", fixed(30, 150), toolkit::kMiddleButton, true},
      {"bare gap between two labels", fixed(220, 264), toolkit::kRightButton, true},
      {"title band", fixed(200, 12), toolkit::kLeftButton, true},
      {"a text line", centre([](frmMain& f) -> toolkit::Control& { return f.lbl(0); }), toolkit::kLeftButton, false},
      {"a link", centre([](frmMain& f) -> toolkit::Control& { return f.lbl(7); }), toolkit::kRightButton, false},
      {"a meter", centre([](frmMain& f) -> toolkit::Control& { return f.pb(0); }), toolkit::kLeftButton, false},
      {"the separator", fixed(150, 237), toolkit::kLeftButton, false},
      {"a button, right", centre([](frmMain& f) -> toolkit::Control& { return f.cmd(1); }), toolkit::kRightButton,
       false},
      {"a button, left", centre([](frmMain& f) -> toolkit::Control& { return f.cmd(0); }), toolkit::kLeftButton,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    MainWindow w;
    frmMain& f = w.Start();
    const toolkit::Point start = f.ScreenPosition();
    const toolkit::Point at = c.at(f);
    w.MoveTo(at);
    w.h.display.PressButton(c.button);
    w.h.app.DoEvents();
    EXPECT_EQ(w.h.display.Window(f.Window()).moves_begun, c.drags ? 1 : 0);
    // The pointer leaves before the button goes up, so no press here becomes a click.
    w.h.display.MovePointer(w.h.At(f, at.x + 12, at.y + 40));
    w.h.display.ReleaseButton(c.button);
    w.h.app.DoEvents();
    const toolkit::Point end = f.ScreenPosition();
    if (c.drags)
      EXPECT_EQ(end, (toolkit::Point{start.x + 12, start.y + 40}));
    else
      EXPECT_EQ(end, start);
    EXPECT_EQ(w.system.block_requests, 0u);
    EXPECT_FALSE(w.h.app.Ended());
  }
}

TEST(MainWindowTick, TheExitButtonAndTheCloseButtonEndTheProgram) {
  struct Case {
    const char* name;
    std::function<void(MainWindow&)> act;
  };
  const Case cases[] = {
      {"exit button", [](MainWindow& w) { w.QueueClick(MainWindow::Centre(w.form->cmd(0))); }},
      {"Alt+X", [](MainWindow& w) { w.QueueAltKey('X'); }},
      {"close button", [](MainWindow& w) { w.QueueClick({352, 9}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindow w;
    w.Start();
    c.act(w);
    EXPECT_THROW(w.h.app.DoEvents(), toolkit::EndProgram);
    EXPECT_TRUE(w.h.app.Ended());
    const int reads = w.system.memory_status_calls;
    w.h.Run(2000);
    EXPECT_EQ(w.system.memory_status_calls, reads);
  }
}

}  // namespace
