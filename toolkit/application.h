#pragma once
// The message loop. One thread: input, paints and due timers are queued; DoEvents dispatches
// what is pending (handlers it runs may call DoEvents again) and returns. End stops the
// program at once by throwing EndProgram, which only Run catches, so every frame on the stack
// unwinds and frees what it held.
#include <csignal>
#include <cstdint>
#include <vector>

#include "toolkit/accessible.h"
#include "toolkit/backend.h"
#include "toolkit/handles.h"
#include "toolkit/window_services.h"

namespace toolkit {

class Form;
class Timer;

struct EndProgram {};

class Application final : public WindowServices {
 public:
  explicit Application(DisplayBackend& backend);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application of this process, for the toolkit's own parts (forms and timers register
  // with it); there is exactly one while any control exists.
  static Application& Current();

  DisplayBackend& Backend() { return backend_; }
  // Every form and control as a screen reader sees them; the backend bridges it.
  AccessibleTree& Accessibility() { return accessible_; }
  std::int64_t Now() { return backend_.NowMs(); }

  // Dispatches everything pending (input, paints, due timers) and returns. Called from
  // handlers that it runs, nested more than a few deep, it drops key and button presses.
  void DoEvents();
  // Loads and shows `main`, then dispatches until End, or the display goes away. Returns the
  // exit status: 0 after End, 1 when the display was lost.
  int Run(Form& main);
  [[noreturn]] void End();
  bool Ended() const { return ended_; }
  // Asks the running program to end as End does, at the next turn of the loop. Safe to call
  // from a signal handler (termination requests).
  static void RequestEnd() noexcept;

  // Window services.
  Point CursorPos() override;
  HWND WindowFromPoint(Point screen) override;
  bool SetWindowRegion(HWND form, Region region, bool redraw) override;
  void ReleaseCapture() override;
  void BeginWindowMove(HWND form_hwnd) override;
  Form* FormOfHandle(HWND h) const;

 private:
  friend class Form;
  friend class Timer;
  HWND NewHandle() { return ++last_handle_; }
  void AddForm(Form* f);
  void RemoveForm(Form* f);
  Form* FormOfWindow(WindowId w) const;
  void AddTimer(Timer* t);
  void RemoveTimer(Timer* t);
  bool DispatchInput(bool drop_presses);
  bool FireDueTimers();
  bool PaintAll();
  void FlushAll();
  std::int64_t NextTimerDue();

  DisplayBackend& backend_;
  AccessibleTree accessible_;  // before the forms and controls, which join it
  std::vector<Form*> forms_;
  std::vector<Timer*> timers_;
  HWND last_handle_ = 0x100;
  bool ended_ = false;
  int exit_status_ = 0;
  int depth_ = 0;  // DoEvents frames on the stack
};

}  // namespace toolkit
