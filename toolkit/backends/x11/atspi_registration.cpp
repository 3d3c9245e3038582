// On the accessibility bus: our objects, the registry's knowledge of us (Embed) and of who
// listens for events (GetRegisteredEvents and its two signals).

#include <algorithm>

#include "toolkit/backends/x11/atspi_bridge.h"
#include "toolkit/backends/x11/atspi_objects.h"

namespace toolkit {
namespace {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
// One client registering for every event there is would still be a short list; a flood of
// registrations beyond this is not kept (the bridge goes on sending while any is kept).
constexpr std::size_t kMostListeners = 1024;

}  // namespace

bool AtspiBridge::Publish() {
  if (!AddAtspiObjects(*this, a11y_slots_)) return false;
  sd_bus_slot* slot = nullptr;
  if (sd_bus_match_signal_async(a11y_, &slot, kRegistry, kRegistryPath, kRegistry, "EventListenerRegistered",
                                &AtspiBridge::OnListenerRegistered, nullptr, this) < 0)
    return false;
  a11y_slots_.push_back(slot);
  if (sd_bus_match_signal_async(a11y_, &slot, kRegistry, kRegistryPath, kRegistry, "EventListenerDeregistered",
                                &AtspiBridge::OnListenerDeregistered, nullptr, this) < 0)
    return false;
  a11y_slots_.push_back(slot);
  // Asked before Embed: its answer comes after the bus's greeting, so our unique name is known
  // then without waiting for it.
  if (sd_bus_call_method_async(a11y_, &slot, kRegistry, kRegistryPath, kRegistry, "GetRegisteredEvents",
                               &AtspiBridge::OnRegisteredEvents, this, "") < 0)
    return false;
  a11y_slots_.push_back(slot);
  return true;
}

int AtspiBridge::OnRegisteredEvents(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* b = static_cast<AtspiBridge*>(self);
  const char* unique = nullptr;
  // The reply (or error) came after the greeting's: the name is there, no wait.
  if (sd_bus_get_unique_name(b->a11y_, &unique) < 0 || unique == nullptr) return 0;
  b->unique_name_ = unique;
  if (!sd_bus_message_is_method_error(m, nullptr) && sd_bus_message_enter_container(m, 'a', "(ss)") > 0) {
    const char *bus = nullptr, *event = nullptr;
    while (b->listeners_.size() < kMostListeners && sd_bus_message_read(m, "(ss)", &bus, &event) > 0)
      b->listeners_.emplace_back(bus, event);
  }
  sd_bus_slot* slot = nullptr;
  if (sd_bus_call_method_async(b->a11y_, &slot, kRegistry, kRootPath, "org.a11y.atspi.Socket", "Embed",
                               &AtspiBridge::OnEmbedded, b, "(so)", unique, kRootPath) >= 0)
    b->a11y_slots_.push_back(slot);
  b->ListenersChanged();
  return 0;
}

int AtspiBridge::OnEmbedded(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* b = static_cast<AtspiBridge*>(self);
  const char *name = nullptr, *path = nullptr;
  if (!sd_bus_message_is_method_error(m, nullptr) && sd_bus_message_read(m, "(so)", &name, &path) > 0)
    b->desktop_ = {name, path};
  return 0;
}

int AtspiBridge::OnListenerRegistered(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* b = static_cast<AtspiBridge*>(self);
  const char *bus = nullptr, *event = nullptr;
  if (sd_bus_message_read(m, "ss", &bus, &event) < 0) return 0;
  if (b->listeners_.size() < kMostListeners) b->listeners_.emplace_back(bus, event);
  b->ListenersChanged();
  return 0;
}

int AtspiBridge::OnListenerDeregistered(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* b = static_cast<AtspiBridge*>(self);
  const char *bus = nullptr, *event = nullptr;
  if (sd_bus_message_read(m, "ss", &bus, &event) < 0) return 0;
  const auto it = std::find(b->listeners_.begin(), b->listeners_.end(), std::pair<std::string, std::string>(bus, event));
  if (it != b->listeners_.end()) b->listeners_.erase(it);
  b->ListenersChanged();
  return 0;
}

void AtspiBridge::ListenersChanged() {
  // Events go out only once we are known to the registry by name, and while someone listens.
  tree_.SetListener(!listeners_.empty() && !unique_name_.empty() ? this : nullptr);
}

}  // namespace toolkit
