// The bridge's connections in the backend's wait: which descriptors to watch, when work is
// due, and letting the connections run.
#include "toolkit/backends/x11/atspi_bridge.h"

#include <time.h>

#include <charconv>
#include <climits>
#include <cstring>

namespace toolkit {
namespace {

// A flood of calls is answered this many at a time; the figures tick in between.
constexpr int kMostMessagesPerTurn = 64;

std::uint64_t MonotonicMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::uint64_t(t.tv_sec) * 1000000u + std::uint64_t(t.tv_nsec) / 1000u;
}

// Milliseconds until the connection wants to run, rounded up; -1 when it does not.
int DueInMs(sd_bus* bus) {
  std::uint64_t at = 0;
  if (sd_bus_get_timeout(bus, &at) < 0 || at == UINT64_MAX) return -1;
  if (at == 0) return 0;
  const std::uint64_t now = MonotonicMicroseconds();
  if (at <= now) return 0;
  const std::uint64_t ms = (at - now + 999) / 1000;
  return ms > std::uint64_t(INT_MAX) ? INT_MAX : int(ms);
}

}  // namespace

AtspiBridge::AtspiBridge(AccessibleTree& tree, AtspiScreen screen) : tree_(tree), screen_(std::move(screen)) {
  Discover();
}

AtspiBridge::~AtspiBridge() {
  DropA11y();
  DropSession();
}

std::string AtspiBridge::PathOf(AccessibleId id) {
  return "/org/a11y/atspi/accessible/" + std::to_string(id);
}

std::int64_t AtspiBridge::IdOfPath(const char* path) {
  static constexpr std::string_view kPrefix = "/org/a11y/atspi/accessible/";
  const std::string_view p(path);
  if (p == kRootPath) return 0;
  if (p.size() <= kPrefix.size() || p.substr(0, kPrefix.size()) != kPrefix) return -1;
  const std::string_view digits = p.substr(kPrefix.size());
  // One path per node: "01" is not another name of node 1.
  if (digits.front() == '0') return -1;
  AccessibleId id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size() || id == 0) return -1;
  return id;
}

std::pair<std::string, std::string> AtspiBridge::ReferenceOf(std::int64_t id) const {
  if (id < 0) return {"", "/org/a11y/atspi/null"};
  return {unique_name_, id == 0 ? std::string(kRootPath) : PathOf(AccessibleId(id))};
}

int AtspiBridge::PrepareWait(pollfd* fds, int& timeout_ms) {
  int n = 0;
  for (sd_bus* bus : {session_, a11y_}) {
    if (bus == nullptr) continue;
    const int fd = sd_bus_get_fd(bus);
    const int events = sd_bus_get_events(bus);
    if (fd < 0 || events < 0) continue;
    fds[n++] = {fd, short(events), 0};
    const int due = DueInMs(bus);
    if (due >= 0 && (timeout_ms < 0 || due < timeout_ms)) timeout_ms = due;
  }
  return n;
}

void AtspiBridge::AfterWait(const pollfd* fds, int count) {
  // Each connection runs when its descriptor woke the wait or its time has come; nothing is
  // asked of an idle one, so an idle second costs no system call for it.
  const auto due = [&](sd_bus* bus) {
    const int fd = sd_bus_get_fd(bus);
    for (int i = 0; i < count; ++i)
      if (fds[i].fd == fd && fds[i].revents != 0) return true;
    return DueInMs(bus) == 0;
  };
  if (session_ && due(session_) && !Pump(session_)) DropSession();
  if (a11y_ && due(a11y_) && !Pump(a11y_)) {
    DropA11y();
    // A bus that went may come back under the session bus's name; the next owner is followed.
  }
}

bool AtspiBridge::Pump(sd_bus* bus) {
  for (int i = 0; i < kMostMessagesPerTurn; ++i) {
    const int r = sd_bus_process(bus, nullptr);
    if (r < 0) return false;
    if (r == 0) break;
  }
  return sd_bus_is_open(bus) > 0;
}

void AtspiBridge::DropA11y() {
  tree_.SetListener(nullptr);
  listeners_.clear();
  for (sd_bus_slot* slot : a11y_slots_) sd_bus_slot_unref(slot);
  a11y_slots_.clear();
  // Closed without flushing: a flush waits, and a bus that hangs would hang us with it.
  if (a11y_) sd_bus_close_unref(a11y_);
  a11y_ = nullptr;
  unique_name_.clear();
  desktop_ = {};
}

void AtspiBridge::DropSession() {
  for (sd_bus_slot* slot : session_slots_) sd_bus_slot_unref(slot);
  session_slots_.clear();
  // Without any bus sd-bus was never loaded: nothing of it may be called.
  if (address_slot_) sd_bus_slot_unref(address_slot_);
  address_slot_ = nullptr;
  if (session_) sd_bus_close_unref(session_);
  session_ = nullptr;
  asking_address_ = false;
}

}  // namespace toolkit
