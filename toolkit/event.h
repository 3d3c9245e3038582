#pragma once
// An event a control raises and its container connects to. One handler per event, as a form
// has one handler routine per event of each control.
#include <functional>
#include <string_view>
#include <utility>

namespace toolkit {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  void Connect(Handler h) { handler_ = std::move(h); }
  bool Connected() const { return bool(handler_); }
  void operator()(Args... args) const {
    if (handler_) handler_(args...);
  }

 private:
  Handler handler_;
};

// The generic hook through which a control created at run time reports every event it
// raises, by name.
using ObjectEventHook = std::function<void(std::string_view event_name)>;

}  // namespace toolkit
