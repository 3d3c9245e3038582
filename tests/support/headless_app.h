#pragma once
// A headless display with an application on it, for tests that build real forms.
#include <memory>

#include "toolkit/application.h"
#include "toolkit/backends/headless/headless_backend.h"
#include "toolkit/form.h"

namespace testing_support {

struct HeadlessApp {
  // A dense screen (scale above 1) is as much larger as its pixels are smaller.
  explicit HeadlessApp(int scale = 1)
      : display({1024 * scale, 768 * scale}, toolkit::HeadlessBackend::Clock::Virtual, scale) {}
  toolkit::HeadlessBackend display;
  toolkit::Application app{display};

  // Advances the virtual clock in steps of `step` ms, dispatching after each, as the main loop
  // would; timers therefore tick at their own times.
  void Run(std::int64_t ms, std::int64_t step = 10) {
    for (std::int64_t t = 0; t < ms; t += step) {
      display.AdvanceTime(step);
      app.DoEvents();
    }
  }
  // Screen point of a form-relative pixel (screen pixels from the window's top-left).
  toolkit::Point At(const toolkit::Form& f, int x, int y) const {
    const toolkit::Point p = f.ScreenPosition();
    return {p.x + x, p.y + y};
  }
  void MoveTo(const toolkit::Form& f, int x, int y) { display.MovePointer(At(f, x, y)); }
  void Click(const toolkit::Form& f, int x, int y, int button = toolkit::kLeftButton) {
    MoveTo(f, x, y);
    display.PressButton(button);
    display.ReleaseButton(button);
    app.DoEvents();
  }
  // What the screen shows of the window, pixel (x, y) relative to the window.
  toolkit::Pixel Shown(const toolkit::Form& f, int x, int y) const {
    return display.Window(f.Window()).pixels.At(x, y);
  }
};

}  // namespace testing_support
