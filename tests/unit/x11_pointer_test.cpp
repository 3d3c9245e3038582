// Whether the X11 backend knows the pointer to be away from its windows, from the crossing and
// motion events the server sends: only a plain leave counts, and the pointer is back with the
// next enter or motion. The events go through the backend's own translation, without a server.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "toolkit/backends/x11/x11_state.h"

namespace toolkit {
namespace {

constexpr Window kOurs = 0x400001;
constexpr Window kOther = 0x600001;

struct Step {
  int type;  // EnterNotify, LeaveNotify or MotionNotify
  int mode = NotifyNormal;
  int detail = NotifyNonlinear;
  Window window = kOurs;
};

XEvent ToXEvent(const Step& step) {
  XEvent ev{};
  ev.type = step.type;
  if (step.type == MotionNotify) {
    ev.xmotion.window = step.window;
    ev.xmotion.x = 10;
    ev.xmotion.y = 10;
  } else {
    ev.xcrossing.window = step.window;
    ev.xcrossing.mode = step.mode;
    ev.xcrossing.detail = step.detail;
  }
  return ev;
}

X11State StateWithOneWindow() {
  X11State s;
  X11Window& w = s.windows[kOurs];
  w.xid = kOurs;
  w.size = {381, 297};
  return s;
}

TEST(X11PointerPresence, OnlyAPlainLeaveTakesThePointerAwayUntilItIsBack) {
  const struct {
    const char* what;
    std::initializer_list<Step> steps;
    bool away;
  } cases[] = {
      {"nothing happened yet", {}, false},
      {"leave for another top-level window", {{LeaveNotify, NotifyNormal, NotifyNonlinear}}, true},
      {"leave for the root", {{LeaveNotify, NotifyNormal, NotifyAncestor}}, true},
      {"leave through a child", {{LeaveNotify, NotifyNormal, NotifyVirtual}}, true},
      {"leave across windows", {{LeaveNotify, NotifyNormal, NotifyNonlinearVirtual}}, true},
      {"leave into a child of ours", {{LeaveNotify, NotifyNormal, NotifyInferior}}, false},
      {"a manager's grab begins", {{LeaveNotify, NotifyGrab, NotifyNonlinear}}, false},
      {"a grab ends", {{LeaveNotify, NotifyUngrab, NotifyNonlinear}}, false},
      {"a grab begins while the pointer is over a child",
       {{LeaveNotify, NotifyGrab, NotifyInferior}},
       false},
      {"leave of a window not ours", {{LeaveNotify, NotifyNormal, NotifyNonlinear, kOther}}, false},
      {"leave, then enter", {{LeaveNotify}, {EnterNotify}}, false},
      {"leave, then enter from a child", {{LeaveNotify}, {EnterNotify, NotifyNormal, NotifyInferior}},
       false},
      {"leave, then an enter as a grab ends", {{LeaveNotify}, {EnterNotify, NotifyUngrab}}, false},
      {"leave, then an enter as a grab begins", {{LeaveNotify}, {EnterNotify, NotifyGrab}}, false},
      {"leave, then motion over us", {{LeaveNotify}, {MotionNotify}}, false},
      {"leave, then an enter of a window not ours",
       {{LeaveNotify}, {EnterNotify, NotifyNormal, NotifyNonlinear, kOther}},
       true},
      {"leave, then motion over a window not ours",
       {{LeaveNotify}, {MotionNotify, NotifyNormal, NotifyNonlinear, kOther}},
       true},
      {"leave, then a grab's leave", {{LeaveNotify}, {LeaveNotify, NotifyGrab}}, true},
      {"leave, enter, leave again", {{LeaveNotify}, {EnterNotify}, {LeaveNotify}}, true},
      {"a grab's leave, then a plain one", {{LeaveNotify, NotifyGrab}, {LeaveNotify}}, true},
  };
  for (const auto& c : cases) {
    X11State s = StateWithOneWindow();
    for (const Step& step : c.steps) {
      XEvent ev = ToXEvent(step);
      BackendEvent out;
      TranslateEvent(s, ev, out);
    }
    EXPECT_EQ(s.pointer.Away(), c.away) << c.what;
  }
}

// The presence is noted beside the events the toolkit sees, not instead of them: a leave is
// still delivered, an enter still makes none, and a motion still moves.
TEST(X11PointerPresence, CrossingEventsReachTheToolkitAsBefore) {
  const struct {
    Step step;
    bool delivered;
    BackendEvent::Kind kind;
  } cases[] = {
      {{LeaveNotify}, true, BackendEvent::Kind::PointerLeave},
      {{LeaveNotify, NotifyGrab}, true, BackendEvent::Kind::PointerLeave},
      {{EnterNotify}, false, {}},
      {{MotionNotify}, true, BackendEvent::Kind::PointerMove},
  };
  for (const auto& c : cases) {
    X11State s = StateWithOneWindow();
    XEvent ev = ToXEvent(c.step);
    BackendEvent out;
    const bool delivered = TranslateEvent(s, ev, out);
    EXPECT_EQ(delivered, c.delivered) << "X event type " << c.step.type;
    if (delivered) {
      EXPECT_EQ(out.kind, c.kind) << "X event type " << c.step.type;
      EXPECT_EQ(out.window, WindowId(kOurs));
    }
  }
}

}  // namespace
}  // namespace toolkit
