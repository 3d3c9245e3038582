#include "toolkit/application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "toolkit/form.h"
#include "toolkit/timer.h"

namespace toolkit {
namespace {
Application* g_current = nullptr;
volatile std::sig_atomic_t g_end_requested = 0;
// DoEvents keeps going while handlers produce more work, but not forever.
constexpr int kMaxRounds = 32;
constexpr int kMaxInputPerRound = 4096;
// Handlers that pump events (an access key's, the release's) may run inside one another, one
// queued press inside the last. This many DoEvents deep, presses of keys and buttons are taken
// off the queue and dropped instead, so no backlog of input can grow the stack without bound;
// paints, timers, releases, moves and the display's end are still handled.
constexpr int kMaxNesting = 4;
}  // namespace

Application::Application(DisplayBackend& backend) : backend_(backend) {
  g_current = this;
  backend_.AttachAccessibility(&accessible_);
}

Application::~Application() {
  backend_.AttachAccessibility(nullptr);
  if (g_current == this) g_current = nullptr;
}

Application& Application::Current() {
  // A control or a window call made with no application running is a fault of the caller:
  // it is stopped here, with a line saying so, not at some later null access.
  if (g_current == nullptr) {
    std::fputs("orvane: the toolkit was used with no Application running\n", stderr);
    std::abort();
  }
  return *g_current;
}

void Application::AddForm(Form* f) { forms_.push_back(f); }
void Application::RemoveForm(Form* f) { std::erase(forms_, f); }
void Application::AddTimer(Timer* t) { timers_.push_back(t); }
void Application::RemoveTimer(Timer* t) { std::erase(timers_, t); }

Form* Application::FormOfWindow(WindowId w) const {
  for (Form* f : forms_)
    if (f->Window() == w && w != 0) return f;
  return nullptr;
}

Form* Application::FormOfHandle(HWND h) const {
  for (Form* f : forms_)
    if (f->hWnd() == h) return f;
  return nullptr;
}

void Application::RequestEnd() noexcept { g_end_requested = 1; }

void Application::DoEvents() {
  if (ended_) return;
  if (g_end_requested) End();
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(++d) {}
    ~Depth() { --depth; }
  } nesting(depth_);
  const bool drop_presses = depth_ > kMaxNesting;
  for (int round = 0; round < kMaxRounds; ++round) {
    bool busy = DispatchInput(drop_presses);
    // A screen reader's actions run where a click would, and are held back where presses are.
    if (!drop_presses) busy |= accessible_.RunRequestedActions();
    busy |= PaintAll();
    // What a tick changed is painted and shown in the same round: an idle wake-up then ends
    // after one more look at the input instead of two.
    if (FireDueTimers()) {
      PaintAll();
      busy = true;
    }
    FlushAll();
    if (!busy) break;
  }
}

bool Application::DispatchInput(bool drop_presses) {
  bool any = false;
  BackendEvent ev;
  for (int n = 0; n < kMaxInputPerRound && backend_.NextEvent(ev); ++n) {
    any = true;
    using Kind = BackendEvent::Kind;
    if (ev.kind == Kind::Closed) End();
    if (ev.kind == Kind::DisplayLost) {
      // The program did not end by its own choice: whoever started it learns so.
      exit_status_ = 1;
      End();
    }
    if (drop_presses && (ev.kind == Kind::KeyDown || ev.kind == Kind::ButtonDown)) continue;
    if (Form* f = FormOfWindow(ev.window)) f->HandleEvent(ev);
  }
  return any;
}

bool Application::PaintAll() {
  bool any = false;
  // Most rounds have nothing to paint: then there is no copy to make either.
  if (std::none_of(forms_.begin(), forms_.end(), [](const Form* f) { return f->PaintPending(); })) return false;
  // A paint handler may show or create forms; iterate over a copy.
  const std::vector<Form*> forms = forms_;
  for (Form* f : forms) {
    if (std::find(forms_.begin(), forms_.end(), f) == forms_.end() || !f->PaintPending()) continue;
    any = true;
    f->PaintPass();
  }
  return any;
}

bool Application::FireDueTimers() {
  bool any = false;
  const std::int64_t now = Now();
  std::vector<Timer*> due;
  for (Timer* t : timers_)
    if (t->enabled_ && !t->ticking_ && t->interval_ > 0 && t->due_ <= now) due.push_back(t);
  // The usual second has one timer due: no order to make, nor the sort's buffer to allocate.
  if (due.size() > 1) {
    std::stable_sort(due.begin(), due.end(), [](Timer* a, Timer* b) { return a->due_ < b->due_; });
  }
  for (Timer* t : due) {
    // An earlier tick may have stopped or destroyed this timer.
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end() || !t->enabled_ || t->due_ > now) continue;
    // However often it fell due, it ticks once and counts again from now.
    t->due_ = now + t->interval_;
    any = true;
    t->ticking_ = true;
    struct Done {
      Application* app;
      Timer* timer;
      ~Done() {
        if (std::find(app->timers_.begin(), app->timers_.end(), timer) != app->timers_.end()) timer->ticking_ = false;
      }
    } done{this, t};
    t->Tick();
  }
  return any;
}

void Application::FlushAll() {
  for (Form* f : forms_) f->Flush();
}

std::int64_t Application::NextTimerDue() {
  std::int64_t next = -1;
  for (Timer* t : timers_)
    if (t->enabled_ && t->interval_ > 0 && (next < 0 || t->due_ < next)) next = t->due_;
  return next;
}

int Application::Run(Form& main) {
  try {
    main.Load();
    main.Show();
    for (;;) {
      DoEvents();
      const std::int64_t next = NextTimerDue();
      const std::int64_t wait = next < 0 ? 1000 : std::max<std::int64_t>(0, next - Now());
      backend_.WaitFor(wait);
    }
  } catch (const EndProgram&) {
    ended_ = true;
  }
  return exit_status_;
}

void Application::End() {
  ended_ = true;
  throw EndProgram{};
}

Point Application::CursorPos() { return backend_.PointerPosition(); }

HWND Application::WindowFromPoint(Point screen) {
  Form* f = FormOfWindow(backend_.WindowAt(screen));
  if (!f) return 0;
  return f->HandleAt(backend_.FromScreen(f->Window(), screen));
}

bool Application::SetWindowRegion(HWND form, Region region, bool redraw) {
  Form* f = FormOfHandle(form);
  if (f == nullptr) return false;
  f->SetRegion(std::move(region), redraw);
  return true;
}

void Application::ReleaseCapture() {
  for (Form* f : forms_) f->ReleaseCapture();
}

void Application::BeginWindowMove(HWND form_hwnd) {
  if (Form* f = FormOfHandle(form_hwnd)) f->BeginMove();
}

}  // namespace toolkit
