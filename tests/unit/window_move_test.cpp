// The toolkit's move model on the headless display: a drag by the bare surface, begun the way
// the program begins it (ReleaseCapture, then WM_NCLBUTTONDOWN with HTCAPTION), moves the
// window by the pointer's travel from the press to that button's release, whichever path
// carries it: the backend's move events, the travel read afterwards when the whole drag waited
// in the queue, or a modal move loop that holds the thread and calls the pump; and an End
// made from a timer during a modal move ends the program with the move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "support/headless_app.h"
#include "toolkit/do_events.h"
#include "toolkit/timer.h"

namespace {

using namespace toolkit;
using testing_support::HeadlessApp;

// A bare form that starts a window move on any press, as the program's frame does.
class DragForm : public Form {
 public:
  DragForm() { SetClientSize(3000, 1500); }

 protected:
  void Form_MouseDown(int, int, double, double) override {
    const platform::WindowCalls calls(Services());
    calls.ReleaseCapture();
    calls.SendMessageA(hWnd(), platform::WM_NCLBUTTONDOWN, platform::HTCAPTION, 0);
  }
};

class WindowMoveTest : public testing::Test {
 protected:
  void SetUp() override {
    form.Show();
    h.app.DoEvents();
  }
  // Presses `button` on the bare surface and drags by (dx, dy) in `steps`; `look` says whether
  // the program dispatches after each step (idle) or only after the release (busy).
  void Drag(int button, int dx, int dy, int steps, bool look) {
    const Point from = h.At(form, 40, 30);
    h.display.MovePointer(from);
    h.display.PressButton(button);
    if (look) h.app.DoEvents();
    for (int s = 1; s <= steps; ++s) {
      h.display.MovePointer({from.x + dx * s / steps, from.y + dy * s / steps});
      if (look) h.app.DoEvents();
    }
    h.display.ReleaseButton(button);
    if (look) h.app.DoEvents();
  }

  HeadlessApp h;
  DragForm form;
};

TEST_F(WindowMoveTest, EveryButtonMovesTheWindowByTheTravelIdleOrQueuedAndTheMoveEndsThere) {
  const struct {
    const char* name;
    int button;
    bool look;  // the program is idle: it dispatches each step as it comes
    int drags;  // drags made before the program looks (each counts from where the last left it)
  } cases[] = {
      {"left, idle", kLeftButton, true, 1},
      {"right, idle", kRightButton, true, 1},
      {"middle, idle", kMiddleButton, true, 1},
      {"left, queued", kLeftButton, false, 1},
      {"right, three queued", kRightButton, false, 3},
      {"middle, three queued", kMiddleButton, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Point before = form.ScreenPosition();
    for (int d = 0; d < c.drags; ++d) Drag(c.button, 23, -17, 5, c.look);
    h.app.DoEvents();
    EXPECT_EQ(form.ScreenPosition(), (Point{before.x + 23 * c.drags, before.y - 17 * c.drags}));
    // Over: the pointer goes on without the window.
    h.display.MovePointer({5, 5});
    h.app.DoEvents();
    EXPECT_EQ(form.ScreenPosition(), (Point{before.x + 23 * c.drags, before.y - 17 * c.drags}));
  }
}

TEST_F(WindowMoveTest, AModalMoveFollowsThePointerWhileThePumpKeepsTheTimersGoing) {
  int ticks = 0;
  Timer timer;
  timer.SetInterval(20);
  timer.Tick.Connect([&] { ++ticks; });
  const Point before = form.ScreenPosition();
  const Point from = h.At(form, 40, 30);
  int turn = 0;
  std::vector<Point> seen;
  h.display.SetModalMove([&] {
    seen.push_back(form.ScreenPosition());
    h.display.AdvanceTime(10);
    ++turn;
    if (turn <= 10) h.display.MovePointer({from.x + 3 * turn, from.y + 2 * turn});
    if (turn == 10) h.display.ReleaseButton(kRightButton);
  });
  h.display.MovePointer(from);
  h.display.PressButton(kRightButton);
  h.app.DoEvents();
  EXPECT_EQ(h.display.Window(form.Window()).pumps_in_moves, 9) << "the loop ran on after the release";
  EXPECT_GE(ticks, 4) << "the timer did not tick during the move";
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[2], (Point{before.x + 6, before.y + 4})) << "the window did not follow while held";
  EXPECT_EQ(form.ScreenPosition(), (Point{before.x + 30, before.y + 20}));
  // The press went to the move: a later press is a fresh one.
  h.display.SetModalMove({});
  h.display.MovePointer({5, 5});
  h.app.DoEvents();
  EXPECT_EQ(form.ScreenPosition(), (Point{before.x + 30, before.y + 20}));
}

TEST(WindowMoveEnd, EndFromATimerDuringAModalMoveEndsTheProgramAndTheMove) {
  HeadlessApp h;
  DragForm form;
  Timer press, end;
  press.SetInterval(10);
  end.SetInterval(200);
  int turns_after_end = 0;
  bool ended = false;
  press.Tick.Connect([&] {
    press.SetEnabled(false);
    h.display.MovePointer(h.At(form, 40, 30));
    h.display.PressButton(kLeftButton);
  });
  end.Tick.Connect([&] {
    ended = true;
    toolkit::End();
  });
  // The user holds the button and never lets go.
  h.display.SetModalMove([&] {
    if (ended) ++turns_after_end;
    h.display.AdvanceTime(10);
  });
  EXPECT_EQ(h.app.Run(form), 0);
  EXPECT_TRUE(ended);
  EXPECT_EQ(turns_after_end, 0) << "the move went on after End";
  EXPECT_GT(h.display.Window(form.Window()).pumps_in_moves, 5);
}

}  // namespace
