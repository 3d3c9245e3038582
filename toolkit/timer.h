#pragma once
// A timer: raises Tick every Interval milliseconds while Enabled. A timer that fell due
// several times before the loop came round ticks once. Ticks come only from the message loop
// (DoEvents or the main loop), never in the middle of other code, and never inside the timer's
// own handler: a handler that pumps events does not recurse into itself.
#include <cstdint>

#include "toolkit/event.h"

namespace toolkit {

class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Interval() const { return interval_; }
  void SetInterval(int ms);  // restarts the count
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);   // enabling restarts the count

  Event<> Tick;  // the classic `Timer` event

 private:
  friend class Application;
  void Restart();
  int interval_ = 0;
  bool enabled_ = true;
  bool ticking_ = false;  // its handler is running (and may be pumping events)
  std::int64_t due_ = 0;
};

}  // namespace toolkit
