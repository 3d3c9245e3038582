// The toolkit's contract: the paint model, the message loop, input routing, focus and access
// keys, run-time controls and the window services, on the headless display.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"
#include "support/headless_app.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/timer.h"
#include "toolkit/units.h"
#include "toolkit/user_control.h"

namespace {

using namespace toolkit;
using testing_support::HeadlessApp;

// Screen pixels as Shown returns them, to compare with the Colour values made by RGB() in the
// controls below. Grey is the form's background, red its line and a new swatch, blue the label's
// text and a recoloured swatch.
constexpr Pixel kRed = PixelFromRGB(255, 0, 0);
constexpr Pixel kBlue = PixelFromRGB(0, 0, 255);
constexpr Pixel kGrey = PixelFromRGB(200, 200, 200);

// A windowed control that fills itself with one colour and logs what happens to it.
class Swatch : public UserControl {
 public:
  Swatch() : UserControl(Kind::Windowed, /*can_get_focus=*/true) {}
  std::vector<std::string> log;
  // Raised by a real click and by Raise. Handlers connected here run inside DoEvents, which the
  // nested End test relies on.
  Event<> Click;
  Colour colour = RGB(255, 0, 0);

  // Repaints before it returns instead of leaving damage for the next DoEvents, so tests can look
  // at the screen right after the call.
  void SetColour(Colour c) {
    colour = c;
    RepaintNow();
  }
  // Raises the Click event under whatever name is passed, so a test can see that the run-time hook
  // hears the name and not which Event object was used.
  void Raise(std::string_view name) { RaiseEvent(name, Click); }

 protected:
  void UserControl_Paint() override {
    ++paints;
    SetForeColor(colour);
    // At 15 twips to a pixel, one line per pixel row fills the control: a height of 300 twips
    // gives 20 lines, from y = 0 to y = 285.
    for (double y = 0; y < ScaleHeight(); y += 15) Line(0, y, ScaleWidth(), y);
  }
  // The log entries end in the button argument: "down1" is the left button, "down2" the right one,
  // and "move0" a move with no button held.
  void UserControl_MouseDown(int b, int, double, double) override { log.push_back("down" + std::to_string(b)); }
  void UserControl_MouseUp(int b, int, double, double) override { log.push_back("up" + std::to_string(b)); }
  void UserControl_MouseMove(int b, int, double, double) override { log.push_back("move" + std::to_string(b)); }
  void UserControl_Click() override {
    log.push_back("click");
    RaiseEvent("Click", Click);
  }
  void UserControl_GotFocus() override { log.push_back("gotfocus"); }
  void UserControl_LostFocus() override { log.push_back("lostfocus"); }
  void UserControl_AccessKeyPress(int key) override { log.push_back("key" + std::string(1, char(key))); }

 public:
  // Lets the idle-loop test prove that a further DoEvents did not paint the swatch again.
  int paints = 0;
};

// A 200 x 100 pixel form with a swatch at (150, 75) twips and a label.
class TestForm : public Form {
 public:
  TestForm() {
    // At 15 twips to a pixel this is 200 x 100 pixels. The swatch then covers columns 100 to 129
    // and rows 50 to 69, and the label columns 10 to 109 and rows 10 to 26; the pixel positions in
    // the tests depend on these numbers.
    SetClientSize(3000, 1500);
    SetBackColor(RGB(200, 200, 200));
    swatch = &AddControl<Swatch>("sw", -1, 1500, 750, 450, 300);
    label = &AddControl<Label>("lbl", 0, 150, 150, 1500, 255);
    label->SetCaption("物理内存");
    label->SetForeColor(RGB(0, 0, 255));
  }
  Swatch* swatch;
  Label* label;
  std::vector<std::string> log;
  // Already 1 when a fixture test starts, because SetUp paints the form once; an expected 2
  // therefore means exactly one more paint.
  int paints = 0;
  // Cleared by a test to show that the line vanishes with the next repaint.
  bool draw_line = true;

 protected:
  void Form_Load() override { log.push_back("load"); }
  void Form_Resize() override { log.push_back("resize"); }
  void Form_Paint() override {
    ++paints;
    log.push_back("paint");
    if (!draw_line) return;
    SetForeColor(RGB(255, 0, 0));
    Line(0, 900, 3000, 900);  // pixel row 60, across the swatch (rows 50..69)
  }
  void Form_MouseDown(int b, int, double, double) override { log.push_back("form-down" + std::to_string(b)); }
  void Form_MouseMove(int b, int, double, double) override { log.push_back("form-move" + std::to_string(b)); }
};

// Each test starts with a form that is shown, painted once and has no events left over. The
// application is declared before the form, so it exists when the form is built and outlives it.
struct ToolkitTest : ::testing::Test {
  HeadlessApp h;
  TestForm form;
  void SetUp() override {
    form.Show();
    // Show alone leaves the paint pending; this pass performs it, so later counts start from a
    // settled state.
    h.app.DoEvents();
  }
  int Count(const std::vector<std::string>& log, const std::string& what) {
    return int(std::count(log.begin(), log.end(), what));
  }
};

TEST_F(ToolkitTest, ShowLoadsResizesCentresAndPaints) {
  EXPECT_EQ(form.log, (std::vector<std::string>{"load", "resize", "paint"}));
  // Centred on a 1024 x 768 screen: (412, 334).
  EXPECT_EQ(form.ScreenPosition(), (Point{(1024 - 200) / 2, (768 - 100) / 2}));
  EXPECT_EQ(h.Shown(form, 5, 5), kGrey);
}

TEST_F(ToolkitTest, WindowedControlsLieAboveFormDrawingsAndLabelsAboveDrawings) {
  EXPECT_EQ(h.Shown(form, 10, 60), kRed);     // the form's line
  EXPECT_EQ(h.Shown(form, 100, 50), kRed);    // swatch body
  form.swatch->SetColour(RGB(0, 0, 255));
  EXPECT_EQ(h.Shown(form, 110, 60), kBlue);   // the line does not cover the swatch
  EXPECT_EQ(h.Shown(form, 99, 60), kRed);     // but runs up to it
  // Some label pixel is drawn in the label's colour over the form.
  int blue = 0;
  for (int y = 10; y < 27; ++y)
    for (int x = 10; x < 110; ++x) blue += h.Shown(form, x, y) == kBlue;
  EXPECT_GT(blue, 20);
}

TEST_F(ToolkitTest, RepaintClearsToBackColorBeforePaint) {
  form.draw_line = false;
  // The whole client area is damaged, so the old line at row 60 lies inside the part being
  // cleared.
  form.Invalidate({0, 0, 200, 100});
  h.app.DoEvents();
  EXPECT_EQ(h.Shown(form, 10, 60), kGrey);  // nothing drawn is retained
  EXPECT_EQ(form.paints, 2);
}

TEST_F(ToolkitTest, PaintsCoalesce) {
  // Five overlapping damages and one from the label are pending together, and a single pass must
  // serve them all: one paint from SetUp plus one here.
  for (int i = 0; i < 5; ++i) form.Invalidate({i, i, 10, 10});
  form.label->SetCaption("x");
  h.app.DoEvents();
  EXPECT_EQ(form.paints, 2);
}

TEST_F(ToolkitTest, ImmediateRepaintReachesTheScreenWithoutDispatching) {
  Timer t;
  t.SetInterval(10);
  int ticks = 0;
  t.Tick.Connect([&] { ++ticks; });
  // The 10 ms timer is overdue from here on, and the form gets damage of its own next. Repainting
  // the swatch at once must neither run the tick nor paint the form, whose count stays at 1.
  h.display.AdvanceTime(50);
  form.Invalidate({0, 0, 10, 10});
  form.swatch->SetColour(RGB(0, 0, 255));
  EXPECT_EQ(h.Shown(form, 100, 55), kBlue);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(form.paints, 1);
}

// Two changes far apart reach the display as two areas of one present, not as the box around
// both (which here would take in the swatch between them).
TEST_F(ToolkitTest, SeparateChangesArePresentedEachOnItsOwn) {
  // A reference to the display's live record, so the counters read after DoEvents are the new
  // ones; the two starting values are copied for that reason.
  const auto& shown = h.display.Window(form.Window());
  const int presents = shown.presents, areas = shown.presented_areas;
  form.Invalidate({0, 0, 10, 10});
  form.Invalidate({180, 80, 10, 10});
  h.app.DoEvents();
  EXPECT_EQ(shown.presents - presents, 1);
  EXPECT_EQ(shown.presented_areas - areas, 2);
  EXPECT_EQ(h.Shown(form, 5, 5), kGrey);
  EXPECT_EQ(h.Shown(form, 100, 55), kRed);
}

TEST_F(ToolkitTest, SettingBackColorErasesAndRepaints) {
  // No Invalidate follows: the setter itself must damage the form.
  form.SetBackColor(RGB(0, 0, 255));
  h.app.DoEvents();
  EXPECT_EQ(h.Shown(form, 5, 5), kBlue);
  EXPECT_EQ(form.paints, 2);
}

// Damage that no paint pass will ever clear must not count as work: the loop would run every
// DoEvents to its round limit, on every wake-up, for as long as the program lives.
TEST_F(ToolkitTest, DamageNothingWillPaintLeavesTheLoopIdle) {
  struct Case {
    const char* name;
    std::function<void(TestForm&)> damage;
  };
  const std::vector<Case> cases = {
      {"hidden after it was invalidated",
       [](TestForm& f) {
         // Here the damage exists before the control is hidden; the next case reverses the order,
         // so the damage arrives at a control that is already hidden.
         f.swatch->SetBackColor(RGB(0, 255, 0));
         f.swatch->SetVisible(false);
       }},
      {"invalidated while hidden",
       [](TestForm& f) {
         f.swatch->SetVisible(false);
         f.swatch->SetBackColor(RGB(0, 255, 0));
         f.swatch->Move(0, 0, 600, 600);
       }},
      {"repainted by its own code while hidden",
       [](TestForm& f) {
         f.swatch->SetVisible(false);
         // SetColour asks for an immediate repaint, which a hidden control cannot carry out; the
         // request must not stay behind as pending work.
         f.swatch->SetColour(RGB(0, 0, 255));
       }},
      {"created hidden at run time and sized",
       [](TestForm& f) { f.Controls().Add<Swatch>("added").Move(0, 0, 300, 300); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh form for each case, beside the fixture's, so hidden controls and damage do not carry
    // over.
    TestForm f;
    f.Show();
    h.app.DoEvents();
    c.damage(f);
    h.app.DoEvents();  // paints what is visible
    // Counters are taken once the visible damage is gone. An idle DoEvents polls the display once;
    // a second poll would mean the loop still saw work to do.
    const int polls = h.display.Polls();
    const int presents = h.display.Window(f.Window()).presents;
    const int paints = f.swatch->paints;
    h.app.DoEvents();
    EXPECT_EQ(h.display.Polls() - polls, 1) << "DoEvents went round more than once";
    EXPECT_EQ(h.display.Window(f.Window()).presents, presents);
    EXPECT_EQ(f.swatch->paints, paints);
  }
}

TEST_F(ToolkitTest, AFormNotYetShownLeavesTheLoopIdleAndPaintsWhenShown) {
  TestForm hidden;  // sized and coloured, so it has damage from the start
  const int polls = h.display.Polls();
  // The constructor's damage belongs to a window that is not on screen, so it must wait for Show
  // without keeping the loop busy.
  h.app.DoEvents();
  EXPECT_EQ(h.display.Polls() - polls, 1);
  EXPECT_EQ(hidden.paints, 0);
  hidden.Show();
  h.app.DoEvents();
  EXPECT_EQ(hidden.paints, 1);
  EXPECT_EQ(h.Shown(hidden, 5, 5), kGrey);
}

TEST_F(ToolkitTest, AControlShownAgainPaintsWhatChangedWhileHidden) {
  form.swatch->SetVisible(false);
  // The new colour is stored even though nothing can be drawn yet; showing the control must then
  // paint with it, without another call to SetColour.
  form.swatch->SetColour(RGB(0, 0, 255));
  h.app.DoEvents();
  EXPECT_EQ(h.Shown(form, 110, 55), kGrey);  // the form shows through where it was
  form.swatch->SetVisible(true);
  h.app.DoEvents();
  EXPECT_EQ(h.Shown(form, 110, 55), kBlue);
}

TEST_F(ToolkitTest, TimersTickOnTheVirtualClockAndCoalesce) {
  Timer t;
  t.SetInterval(100);
  int ticks = 0;
  t.Tick.Connect([&] { ++ticks; });
  // One millisecond short of the interval, so the tick is tested on both sides of its due time:
  // none at 99 ms, one at 100.
  h.display.AdvanceTime(99);
  h.app.DoEvents();
  EXPECT_EQ(ticks, 0);
  h.display.AdvanceTime(1);
  h.app.DoEvents();
  EXPECT_EQ(ticks, 1);
  h.display.AdvanceTime(1000);  // fell due ten times
  h.app.DoEvents();
  EXPECT_EQ(ticks, 2);
  // Disabling must also hold when the clock then passes ten further intervals.
  t.SetEnabled(false);
  h.display.AdvanceTime(1000);
  h.app.DoEvents();
  EXPECT_EQ(ticks, 2);
}

TEST_F(ToolkitTest, NestedDoEventsRunsOtherHandlersButNotTheSameTimerAgain) {
  Timer outer, inner;
  outer.SetInterval(100);
  inner.SetInterval(150);
  std::vector<std::string> order;
  outer.Tick.Connect([&] {
    // Later ticks of this timer leave the list alone, so it describes the first run.
    if (!order.empty()) return;
    order.push_back("outer-begin");
    // The clock goes from 100 to 200 ms, past the inner timer's first due time at 150 ms and onto
    // the outer's second at 200. The inner tick must land between the two outer entries.
    h.display.AdvanceTime(100);  // both timers are due now
    h.app.DoEvents();
    order.push_back("outer-end");
  });
  inner.Tick.Connect([&] { order.push_back("inner"); });
  h.display.AdvanceTime(100);
  h.app.DoEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"outer-begin", "inner", "outer-end"}));
}

TEST_F(ToolkitTest, EndFromNestedDoEventsStopsAtOnceAndUnwinds) {
  // Counts its destruction, to prove that ending the program unwinds the interrupted handler and
  // releases its locals.
  struct Held {
    int* freed;
    ~Held() { ++*freed; }
  };
  int freed = 0, later_ticks = 0;
  Timer ender, later;
  ender.SetInterval(100);
  // Falls due together with the ender, so a zero count shows that End stops the pass before the
  // remaining due timers run.
  later.SetInterval(100);
  form.swatch->Click.Connect([&] {
    Held held{&freed};
    h.display.AdvanceTime(100);
    h.app.DoEvents();  // the ender ticks in here
    ADD_FAILURE() << "the handler went on after End";
  });
  ender.Tick.Connect([&] { h.app.End(); });
  later.Tick.Connect([&] { ++later_ticks; });
  h.MoveTo(form, 110, 60);
  // Press and release are only queued here. The click handler runs inside the DoEvents below, and
  // the exception passes from the nested call through the handler to that outer one.
  h.display.PressButton(kLeftButton);
  h.display.ReleaseButton(kLeftButton);
  EXPECT_THROW(h.app.DoEvents(), EndProgram);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(later_ticks, 0);
  h.display.AdvanceTime(1000);
  h.app.DoEvents();  // nothing runs once the program has ended
  EXPECT_EQ(later_ticks, 0);
}

// While a button is held the pressed control keeps receiving the pointer, even outside its bounds:
// the outside case logs "move1" and "up1" on the swatch but no click. The right button gives down
// and up without a click.
TEST_F(ToolkitTest, PressCapturesAndClickNeedsReleaseOverTheSameControl) {
  struct Case {
    const char* name;
    Point release_at;
    int button;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"release inside", {110, 60}, kLeftButton, {"down1", "up1", "click"}},
      {"release outside", {10, 10}, kLeftButton, {"down1", "move1", "up1"}},
      {"right button", {110, 60}, kRightButton, {"down2", "up2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.swatch->log.clear();
    form.log.clear();
    h.MoveTo(form, 110, 60);
    h.app.DoEvents();
    // Drops the "move0" from bringing the pointer over the swatch, so the log starts at the press.
    form.swatch->log.clear();
    h.display.PressButton(c.button);
    // Skipped when the release is at the press position, as a move there could add an entry the
    // expected list does not have.
    if (c.release_at != Point{110, 60}) h.MoveTo(form, c.release_at.x, c.release_at.y);
    h.display.ReleaseButton(c.button);
    h.app.DoEvents();
    // Focus changes are not under test here, so the outcome does not depend on whether the press
    // caused one.
    std::erase(form.swatch->log, "gotfocus");
    EXPECT_EQ(form.swatch->log, c.expected);
    EXPECT_EQ(Count(form.log, "form-down1") + Count(form.log, "form-down2"), 0);
  }
}

TEST_F(ToolkitTest, MouseOverALabelGoesToTheLabelNotTheForm) {
  int label_moves = 0, label_clicks = 0;
  form.label->MouseMove.Connect([&](int, int, double, double) { ++label_moves; });
  form.label->Click.Connect([&] { ++label_clicks; });
  form.log.clear();
  // Pixel (20, 15) is inside the label. The helper moves the pointer there before clicking, hence
  // one move as well as one click.
  h.Click(form, 20, 15);
  EXPECT_EQ(label_moves, 1);
  EXPECT_EQ(label_clicks, 1);
  EXPECT_TRUE(form.log.empty());
  // Below the label and left of the swatch, so the bare form receives the events.
  h.MoveTo(form, 20, 80);
  h.display.PressButton(kRightButton);
  h.app.DoEvents();
  EXPECT_EQ(form.log, (std::vector<std::string>{"form-move0", "form-down2"}));
}

TEST_F(ToolkitTest, FocusAndAccessKeys) {
  // The only focusable control took the focus when the window opened.
  EXPECT_EQ(form.FocusedControl(), form.swatch);
  auto& second = form.AddControl<Swatch>("sw2", -1, 0, 1200, 300, 300);
  // The key is matched without regard to case: Alt with 'x' finds "X", and the control is handed
  // the capital. Focus moves first, so "gotfocus" comes before "keyX".
  second.SetAccessKeys("X");
  form.swatch->log.clear();
  h.display.PressKey('x', kAlt);
  h.app.DoEvents();
  EXPECT_EQ(second.log, (std::vector<std::string>{"gotfocus", "keyX"}));
  EXPECT_EQ(form.swatch->log, (std::vector<std::string>{"lostfocus"}));
  h.display.PressKey('x');  // without Alt nothing happens
  // The second swatch has the focus and was added last, so Tab wraps round to the first.
  h.display.PressKey(kKeyTab);
  h.app.DoEvents();
  EXPECT_EQ(form.FocusedControl(), form.swatch);
}

TEST_F(ToolkitTest, RunTimeControlsAreHiddenAndReportThroughTheHook) {
  std::vector<std::string> heard;
  // The hook receives the name of each event the control raises, with no handler connected to the
  // events themselves.
  auto& added = form.Controls().Add<Swatch>("added", [&](std::string_view name) { heard.emplace_back(name); });
  EXPECT_FALSE(added.Visible());
  added.Move(0, 0, 300, 300);
  h.app.DoEvents();
  EXPECT_NE(h.Shown(form, 5, 5), kRed);
  added.SetVisible(true);
  h.app.DoEvents();
  EXPECT_EQ(h.Shown(form, 5, 5), kRed);
  // Heard while the control's Click event carries it, which shows that the hook reports the name
  // given to RaiseEvent.
  added.Raise("MouseUp");
  h.Click(form, 5, 5);
  EXPECT_EQ(heard, (std::vector<std::string>{"MouseUp", "Click"}));
}

TEST_F(ToolkitTest, WindowFromPointSeesControlsFormAndOtherWindows) {
  const Point origin = form.ScreenPosition();
  EXPECT_EQ(platform::WindowCalls(h.app).WindowFromPoint({origin.x + 110, origin.y + 60}), form.swatch->hWnd());
  EXPECT_EQ(platform::WindowCalls(h.app).WindowFromPoint({origin.x + 10, origin.y + 10}), form.hWnd());
  EXPECT_EQ(platform::WindowCalls(h.app).WindowFromPoint({origin.x - 1, origin.y}), 0u);
  // Another program's window over the form's top-left corner hides it from the lookup, which then
  // answers 0 as it does for the bare screen.
  h.display.SetForeignWindow({origin.x, origin.y, 50, 50});
  EXPECT_EQ(platform::WindowCalls(h.app).WindowFromPoint({origin.x + 10, origin.y + 10}), 0u);
  // An empty rectangle takes the foreign window away again, so the region checks below see the
  // form.
  h.display.SetForeignWindow({});
  // The region's right and bottom edges are exclusive by one more pixel: a width of 200 keeps
  // columns 0 to 198. Points outside it no longer belong to the form, though they lie within its
  // 200 x 100 size.
  platform::WindowCalls(h.app).SetWindowRgn(form.hWnd(), platform::CreateRoundRectRgn(0, 0, 200, 100, 9, 9), 1);
  EXPECT_EQ(platform::WindowCalls(h.app).WindowFromPoint({origin.x + 199, origin.y + 50}), 0u);  // right column left out
  EXPECT_EQ(platform::WindowCalls(h.app).WindowFromPoint({origin.x + 198, origin.y + 50}), form.hWnd());
  EXPECT_NE(platform::WindowCalls(h.app).WindowFromPoint({origin.x + 198, origin.y + 50}), form.swatch->hWnd());
}

TEST_F(ToolkitTest, RegionShapesTheComposedFrame) {
  platform::WindowCalls(h.app).SetWindowRgn(form.hWnd(), platform::CreateRoundRectRgn(0, 0, 200, 100, 9, 9), 1);
  h.app.DoEvents();
  // Three ways to be outside the shape: the rounded corner, the dropped last column and the
  // dropped last row. Each is left as pixel 0 in the composed frame.
  EXPECT_EQ(h.Shown(form, 0, 0), 0u);
  EXPECT_EQ(h.Shown(form, 199, 50), 0u);
  EXPECT_EQ(h.Shown(form, 50, 99), 0u);
  EXPECT_EQ(h.Shown(form, 198, 50), kGrey);
  EXPECT_EQ(form.paints, 2);  // the region's redraw
}

TEST_F(ToolkitTest, WindowMoveFollowsThePointerAndLeavesNoPressedState) {
  const Point before = form.ScreenPosition();
  h.MoveTo(form, 20, 80);
  h.display.PressButton(kRightButton);
  h.app.DoEvents();
  // The press gave the form the capture; it is released before the caption message hands the drag
  // to the window system, the usual Win32 way to drag a window by its client area.
  platform::WindowCalls(h.app).ReleaseCapture();
  platform::WindowCalls(h.app).SendMessageA(form.hWnd(), platform::WM_NCLBUTTONDOWN, platform::HTCAPTION, 0);
  // The pointer travels by (33, -7) from where it was pressed, and the window must move by the
  // same amount.
  h.display.MovePointer({before.x + 20 + 33, before.y + 80 - 7});
  h.display.ReleaseButton(kRightButton);
  h.app.DoEvents();
  EXPECT_EQ(form.ScreenPosition(), (Point{before.x + 33, before.y - 7}));
  form.swatch->log.clear();
  // MoveTo works from the form's new position. "move0" shows that no button is still counted as
  // held after the drag.
  h.MoveTo(form, 110, 60);
  h.app.DoEvents();
  EXPECT_EQ(form.swatch->log, (std::vector<std::string>{"move0"}));
}

TEST_F(ToolkitTest, DisplayGoingAwayEndsTheProgram) {
  // Losing the display ends the program by the same exception as End, so running handlers unwind
  // in the same way.
  h.display.CloseDisplay();
  EXPECT_THROW(h.app.DoEvents(), EndProgram);
}

// Whoever started the program learns from its status whether it ended by its own choice.
TEST(ApplicationRun, ReturnsZeroAfterEndAndOneWhenTheDisplayWasLost) {
  struct Case {
    const char* name;
    bool lose_display;
    int status;
  };
  for (const Case& c : {Case{"ended by the program", false, 0}, Case{"display lost", true, 1}}) {
    SCOPED_TRACE(c.name);
    HeadlessApp h;
    TestForm main;
    Timer ender;
    ender.SetInterval(100);
    ender.Tick.Connect([&] {
      if (c.lose_display) {
        h.display.CloseDisplay();
      } else {
        h.app.End();
      }
    });
    // Run shows the form, reaches the 100 ms tick without the test advancing the clock, and turns
    // the ending into a status instead of letting the exception out.
    EXPECT_EQ(h.app.Run(main), c.status);
  }
}

}  // namespace
