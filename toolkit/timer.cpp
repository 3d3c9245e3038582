/*
 * Registers a timer with the current application for its whole lifetime and works out when it is
 * next due.
 */
#include "toolkit/timer.h"

#include "toolkit/application.h"

namespace toolkit {

Timer::Timer() {
  Application::Current().AddTimer(this);
  Restart();
}

Timer::~Timer() { Application::Current().RemoveTimer(this); }

void Timer::SetInterval(int ms) {
  interval_ = ms;
  Restart();
}

void Timer::SetEnabled(bool e) {
  enabled_ = e;
  if (e) Restart();
}

// Counts from now, so a pending tick is put off.
void Timer::Restart() { due_ = Application::Current().Now() + interval_; }

}  // namespace toolkit
