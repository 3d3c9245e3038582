#pragma once
// A desktop's accessibility as a screen reader meets it, for the AT-SPI tests: a session bus of
// the test's own (dbus-daemon, as dbus-run-session starts one) whose org.a11y.Bus at-spi2-core
// activates, and a small client on the accessibility bus that reads the tree of applications
// the registry knows, calls their actions and hears their events. Everything lives in a
// temporary directory of the test (the bus launcher's socket included), so tests running side
// by side never share a bus.
#include <gtest/gtest.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/support/child_process.h"
#include "e2e/support/temp_dir.h"
#include "e2e/support/wait.h"
#include "e2e/support/x_session.h"

namespace e2e {

using namespace std::chrono_literals;

// A session bus of the test's own; its children (the accessibility bus and registry it
// activates) end with it.
class SessionBus {
 public:
  explicit SessionBus(const std::string& display) {
    if (!dir_.Ok()) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    SpawnOptions options;
    options.environment = Environment(display);
    options.stdout_fd = fds[1];
    options.quiet = true;
    daemon_ = ChildProcess::Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, options);
    ::close(fds[1]);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (daemon_.Started() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    ::close(fds[0]);
    if (line.rfind("unix:", 0) == 0) address_ = line;
  }
  ~SessionBus() { Stop(); }

  bool Ok() const { return !address_.empty(); }
  const std::string& Address() const { return address_; }
  pid_t Pid() const { return daemon_.Pid(); }
  const TempDir& Dir() const { return dir_; }
  // What a program of this session gets: its bus, and a runtime directory of its own (where
  // the accessibility bus puts its socket).
  std::vector<std::string> ProgramEnvironment() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "XDG_RUNTIME_DIR=" + dir_.Path().string()};
  }
  // Whether a name has an owner now, asked without starting it; nothing when the bus did not
  // answer.
  std::optional<bool> NameHasOwner(const char* name) const {
    sd_bus* bus = nullptr;
    std::optional<bool> out;
    if (sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address_.c_str()) >= 0 && sd_bus_set_bus_client(bus, 1) >= 0 &&
        sd_bus_start(bus) >= 0) {
      sd_bus_error error = SD_BUS_ERROR_NULL;
      sd_bus_message* reply = nullptr;
      int has = 0;
      if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", &error, &reply, "s", name) >= 0 &&
          sd_bus_message_read(reply, "b", &has) >= 0)
        out = has != 0;
      sd_bus_message_unref(reply);
      sd_bus_error_free(&error);
    }
    sd_bus_close_unref(bus);
    return out;
  }
  // Ends the session bus; what it activated sees it go and ends too.
  void Stop() { daemon_.Kill(); }

 private:
  std::vector<std::string> Environment(const std::string& display) const {
    std::vector<std::string> env = EnvironmentFor(display);
    std::erase_if(env, [](const std::string& e) { return e.rfind("XDG_RUNTIME_DIR=", 0) == 0 || e.rfind("HOME=", 0) == 0; });
    env.push_back("XDG_RUNTIME_DIR=" + dir_.Path().string());
    env.push_back("HOME=" + dir_.Path().string());
    env.push_back("NO_AT_BRIDGE=1");
    return env;
  }

  TempDir dir_;
  ChildProcess daemon_;
  std::string address_;
};

// An object on the accessibility bus: its connection's name and path.
struct AtspiRef {
  std::string bus, path;
  bool Null() const { return path == "/org/a11y/atspi/null" || path.empty(); }
  friend bool operator==(const AtspiRef&, const AtspiRef&) = default;
};

struct AtspiNode {
  AtspiRef ref;
  std::uint32_t role = 0;
  std::string name;
  std::uint32_t states[2] = {0, 0};
  int x = 0, y = 0, width = 0, height = 0;  // on the screen
  std::vector<std::pair<std::string, std::string>> actions;  // name, key binding
  std::optional<double> value;
  bool Has(unsigned state) const { return (states[state / 32] >> (state % 32)) & 1u; }
};

struct AtspiEvent {
  std::string path, interface, member, detail;
  int detail1 = 0;
  std::string text;  // the value when it is a string
  double number = 0;  // the value when it is a number
};

// AT-SPI's numbers (AtspiRole, AtspiStateType) for what the tests ask about.
namespace atspi {
constexpr std::uint32_t kRoleFrame = 23, kRoleLabel = 29, kRoleProgressBar = 42, kRolePushButton = 43,
                        kRoleLink = 88;
constexpr unsigned kActive = 1, kEnabled = 8, kFocusable = 11, kFocused = 12, kSensitive = 24, kShowing = 25,
                   kVisible = 30;
}  // namespace atspi

// A client of the accessibility bus of `session`, found as a screen reader finds it: by asking
// the session bus's org.a11y.Bus, which starts it.
class AtspiClient {
 public:
  explicit AtspiClient(const SessionBus& session) {
    sd_bus* s = Open(session.Address());
    if (s == nullptr) return;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const char* address = nullptr;
    if (sd_bus_call_method(s, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", &error, &reply, "") >= 0 &&
        sd_bus_message_read(reply, "s", &address) >= 0)
      bus_ = Open(address);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_close_unref(s);
  }
  ~AtspiClient() { sd_bus_close_unref(bus_); }
  AtspiClient(const AtspiClient&) = delete;
  AtspiClient& operator=(const AtspiClient&) = delete;

  bool Ok() const { return bus_ != nullptr; }
  sd_bus* Bus() { return bus_; }

  // The application the registry lists under `name`, once it appears.
  std::optional<AtspiRef> WaitForApplication(const std::string& name, std::chrono::milliseconds timeout) {
    std::optional<AtspiRef> found;
    PollUntil(
        [&] {
          for (const AtspiRef& app : Children({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"}))
            if (Name(app) == name) found = app;
          return found.has_value();
        },
        timeout, 50ms);
    return found;
  }

  std::vector<AtspiRef> Children(const AtspiRef& of) {
    std::vector<AtspiRef> out;
    sd_bus_message* reply = Call(of, "org.a11y.atspi.Accessible", "GetChildren", "");
    if (reply != nullptr && sd_bus_message_enter_container(reply, 'a', "(so)") > 0) {
      const char *bus = nullptr, *path = nullptr;
      while (sd_bus_message_read(reply, "(so)", &bus, &path) > 0) out.push_back({bus, path});
    }
    sd_bus_message_unref(reply);
    return out;
  }

  std::string Name(const AtspiRef& of) {
    char* name = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::string out;
    if (sd_bus_get_property_string(bus_, of.bus.c_str(), of.path.c_str(), "org.a11y.atspi.Accessible", "Name", &error,
                                   &name) >= 0)
      out = name;
    free(name);
    sd_bus_error_free(&error);
    return out;
  }

  // Everything the tests compare with the table, read afresh.
  AtspiNode Read(const AtspiRef& ref) {
    AtspiNode n;
    n.ref = ref;
    n.name = Name(ref);
    if (sd_bus_message* r = Call(ref, "org.a11y.atspi.Accessible", "GetRole", "")) {
      sd_bus_message_read(r, "u", &n.role);
      sd_bus_message_unref(r);
    }
    if (sd_bus_message* r = Call(ref, "org.a11y.atspi.Accessible", "GetState", "")) {
      sd_bus_message_read(r, "au", 2, &n.states[0], &n.states[1]);
      sd_bus_message_unref(r);
    }
    if (sd_bus_message* r = Call(ref, "org.a11y.atspi.Component", "GetExtents", "u", std::uint32_t(0))) {
      sd_bus_message_read(r, "(iiii)", &n.x, &n.y, &n.width, &n.height);
      sd_bus_message_unref(r);
    }
    std::vector<std::string> interfaces;
    if (sd_bus_message* r = Call(ref, "org.a11y.atspi.Accessible", "GetInterfaces", "")) {
      char** list = nullptr;
      if (sd_bus_message_read_strv(r, &list) >= 0 && list != nullptr) {
        for (char** i = list; *i; ++i) {
          interfaces.push_back(*i);
          free(*i);
        }
        free(list);
      }
      sd_bus_message_unref(r);
    }
    const auto has = [&](const char* i) { return std::find(interfaces.begin(), interfaces.end(), i) != interfaces.end(); };
    if (has("org.a11y.atspi.Action"))
      if (sd_bus_message* r = Call(ref, "org.a11y.atspi.Action", "GetActions", "")) {
        if (sd_bus_message_enter_container(r, 'a', "(sss)") > 0) {
          const char *name = nullptr, *description = nullptr, *key = nullptr;
          while (sd_bus_message_read(r, "(sss)", &name, &description, &key) > 0) n.actions.emplace_back(name, key);
        }
        sd_bus_message_unref(r);
      }
    if (has("org.a11y.atspi.Value")) {
      double v = 0;
      sd_bus_error error = SD_BUS_ERROR_NULL;
      sd_bus_message* r = nullptr;
      if (sd_bus_get_property(bus_, ref.bus.c_str(), ref.path.c_str(), "org.a11y.atspi.Value", "CurrentValue", &error,
                              &r, "d") >= 0 &&
          sd_bus_message_read(r, "d", &v) >= 0)
        n.value = v;
      sd_bus_message_unref(r);
      sd_bus_error_free(&error);
    }
    return n;
  }

  // The frame of `app` and its children, in order.
  std::vector<AtspiNode> ReadWindow(const AtspiRef& app) {
    std::vector<AtspiNode> rows;
    for (const AtspiRef& frame : Children(app)) {
      rows.push_back(Read(frame));
      for (const AtspiRef& c : Children(frame)) rows.push_back(Read(c));
    }
    return rows;
  }

  // Calls the action; what it answered (the action runs after the answer).
  std::optional<bool> DoAction(const AtspiRef& ref, int index) {
    std::optional<bool> out;
    if (sd_bus_message* r = Call(ref, "org.a11y.atspi.Action", "DoAction", "i", index)) {
      int done = 0;
      if (sd_bus_message_read(r, "b", &done) >= 0) out = done != 0;
      sd_bus_message_unref(r);
    }
    return out;
  }

  // Registers for events with the registry, as a screen reader does, and collects what the
  // applications send from then on.
  bool Listen() {
    for (const char* event : {"object:", "focus:", "window:"}) {
      sd_bus_error error = SD_BUS_ERROR_NULL;
      const int r = sd_bus_call_method(bus_, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                       "org.a11y.atspi.Registry", "RegisterEvent", &error, nullptr, "sass", event, 0, "");
      sd_bus_error_free(&error);
      if (r < 0) return false;
    }
    return sd_bus_add_match(bus_, nullptr, "type='signal',interface='org.a11y.atspi.Event.Object'", OnEvent, this) >= 0 &&
           sd_bus_add_match(bus_, nullptr, "type='signal',interface='org.a11y.atspi.Event.Focus'", OnEvent, this) >= 0;
  }

  // Runs the connection until `done` holds for the events heard so far, or the time is up.
  template <class Done>
  bool HearUntil(Done done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done(events_)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      if (sd_bus_process(bus_, nullptr) > 0) continue;
      sd_bus_wait(bus_, 50'000);
    }
    return true;
  }
  const std::vector<AtspiEvent>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }

  template <class... Args>
  sd_bus_message* Call(const AtspiRef& ref, const char* interface, const char* member, const char* types, Args... args) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus_, ref.bus.c_str(), ref.path.c_str(), interface, member, &error, &reply, types,
                                     args...);
    sd_bus_error_free(&error);
    return r < 0 ? nullptr : reply;
  }

 private:
  static sd_bus* Open(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
      sd_bus_close_unref(bus);
      return nullptr;
    }
    sd_bus_set_method_call_timeout(bus, 5'000'000);
    return bus;
  }

  static int OnEvent(sd_bus_message* m, void* self, sd_bus_error*) {
    AtspiEvent e;
    e.path = sd_bus_message_get_path(m) ? sd_bus_message_get_path(m) : "";
    e.interface = sd_bus_message_get_interface(m) ? sd_bus_message_get_interface(m) : "";
    e.member = sd_bus_message_get_member(m) ? sd_bus_message_get_member(m) : "";
    const char* detail = nullptr;
    std::int32_t d1 = 0, d2 = 0;
    if (sd_bus_message_read(m, "sii", &detail, &d1, &d2) < 0) return 0;
    e.detail = detail;
    e.detail1 = d1;
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, &type, &contents) > 0 && type == 'v' && contents != nullptr) {
      if (std::string_view(contents) == "s") {
        const char* s = nullptr;
        if (sd_bus_message_read(m, "v", "s", &s) >= 0) e.text = s;
      } else if (std::string_view(contents) == "d") {
        sd_bus_message_read(m, "v", "d", &e.number);
      }
    }
    static_cast<AtspiClient*>(self)->events_.push_back(std::move(e));
    return 0;
  }

  sd_bus* bus_ = nullptr;
  std::vector<AtspiEvent> events_;
};

}  // namespace e2e
