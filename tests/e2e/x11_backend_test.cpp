// The X11 backend's event loop against a real server: events must never be left waiting where
// the loop does not look.
#include "toolkit/backends/x11/x11_backend.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/orvane_app.h"

// Last: Xlib's macros (None, Expose, ...) would bend the names of the headers above.
#include <X11/Xlib.h>
constexpr int kXExposeEvent = Expose;
#undef Expose

namespace {

using toolkit::BackendEvent;

// Takes every pending event, waiting a little for each to arrive; false when none came.
bool Drain(toolkit::X11Backend& backend) {
  bool any = false;
  BackendEvent ev;
  for (int quiet = 0; quiet < 5;) {
    if (backend.NextEvent(ev)) {
      any = true;
      quiet = 0;
    } else {
      backend.WaitFor(20);
      ++quiet;
    }
  }
  return any;
}

// A round trip (here the pointer query behind GetCursorPos, which the buttons make on every
// move) reads everything the server has sent, events too, into Xlib's buffers: the socket is
// empty afterwards, and a loop that only polls the socket would sleep with the event unread.
TEST(X11Loop, AnEventTakenInDuringARoundTripIsStillDelivered) {
  const std::string display = e2e::DefaultDisplay();
  ASSERT_FALSE(display.empty()) << "no DISPLAY to test on";
  const std::unique_ptr<toolkit::X11Backend> backend = toolkit::X11Backend::Open(display.c_str());
  ASSERT_TRUE(backend);
  const toolkit::WindowId w = backend->CreateWindow({60, 40});
  backend->Show(w, {10, 10});
  Drain(*backend);  // the map's own exposure

  Display* other = XOpenDisplay(display.c_str());
  ASSERT_NE(other, nullptr);
  XEvent ev{};
  ev.xexpose.type = kXExposeEvent;
  ev.xexpose.window = Window(w);
  ev.xexpose.x = 1;
  ev.xexpose.y = 2;
  ev.xexpose.width = 3;
  ev.xexpose.height = 4;
  XSendEvent(other, Window(w), False, ExposureMask, &ev);
  XSync(other, False);  // the server has queued it for our connection
  XCloseDisplay(other);

  backend->PointerPosition();
  BackendEvent got;
  ASSERT_TRUE(backend->NextEvent(got)) << "the exposure stayed in the buffers";
  EXPECT_EQ(got.kind, BackendEvent::Kind::Expose);
  EXPECT_EQ(got.area, (toolkit::PixelRect{1, 2, 3, 4}));
  backend->DestroyWindow(w);
}

}  // namespace
