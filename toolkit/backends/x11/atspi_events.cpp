// The tree's changes as AT-SPI event signals. The tree tells us of them only while a client
// has registered for events; each is one signal (a focus gained two: the state and the focus
// event screen readers follow), sent without waiting for the bus.

#include "toolkit/backends/x11/atspi_bridge.h"
#include "toolkit/backends/x11/atspi_objects.h"

namespace toolkit {
namespace {

const char* StateName(std::uint32_t state) {
  using namespace accessible_state;
  switch (state) {
    case kVisible: return "visible";
    case kShowing: return "showing";
    case kEnabled: return "enabled";
    case kFocusable: return "focusable";
    case kFocused: return "focused";
    case kActive: return "active";
    default: return nullptr;
  }
}

// One event signal: "siiva{sv}" (detail, two numbers, a value, no properties). `append_value`
// appends the variant.
template <class AppendValue>
void Emit(sd_bus* bus, const std::string& path, const char* interface, const char* member, const char* detail,
          std::int32_t detail1, AppendValue append_value) {
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_signal(bus, &m, path.c_str(), interface, member) < 0) return;
  if (sd_bus_message_append(m, "sii", detail, detail1, std::int32_t(0)) >= 0 && append_value(m) >= 0 &&
      sd_bus_message_append(m, "a{sv}", 0) >= 0)
    sd_bus_send(bus, m, nullptr);
  sd_bus_message_unref(m);
}

constexpr const char* kObject = "org.a11y.atspi.Event.Object";
// A bus that stops reading (stopped, hung) would have every tick's events pile up in our write
// queue; beyond this many waiting, events are dropped until it reads again.
constexpr std::uint64_t kMostEventsWaiting = 256;

}  // namespace

void AtspiBridge::AccessibleChanged(const AccessibleEvent& e) {
  if (a11y_ == nullptr) return;
  std::uint64_t waiting = 0;
  if (sd_bus_get_n_queued_write(a11y_, &waiting) < 0 || waiting > kMostEventsWaiting) return;
  AccessibleNode node;
  if (!tree_.Describe(e.node, node)) return;
  const std::string path = PathOf(e.node);
  const auto no_value = [](sd_bus_message* m) { return sd_bus_message_append(m, "v", "i", 0); };
  switch (e.kind) {
    case AccessibleEvent::Kind::NameChanged:
      Emit(a11y_, path, kObject, "PropertyChange", "accessible-name", 0,
           [&](sd_bus_message* m) { return sd_bus_message_append(m, "v", "s", node.name.c_str()); });
      break;
    case AccessibleEvent::Kind::ValueChanged:
      Emit(a11y_, path, kObject, "PropertyChange", "accessible-value", 0,
           [&](sd_bus_message* m) { return sd_bus_message_append(m, "v", "d", double(node.value)); });
      break;
    case AccessibleEvent::Kind::StateChanged: {
      const char* name = StateName(e.state);
      if (name == nullptr) break;
      Emit(a11y_, path, kObject, "StateChanged", name, e.on ? 1 : 0, no_value);
      if (e.state == accessible_state::kFocused && e.on)
        Emit(a11y_, path, "org.a11y.atspi.Event.Focus", "Focus", "", 0, no_value);
      if (node.role == AccessibleRole::Frame && e.state == accessible_state::kShowing && e.on)
        Emit(a11y_, path, "org.a11y.atspi.Event.Window", "Activate", node.name.c_str(), 0, no_value);
      break;
    }
    case AccessibleEvent::Kind::BoundsChanged: {
      const PixelRect box = AtspiExtents(screen_, node, 0);
      Emit(a11y_, path, kObject, "BoundsChanged", "", 0, [&](sd_bus_message* m) {
        return sd_bus_message_append(m, "v", "(iiii)", box.x, box.y, box.w, box.h);
      });
      break;
    }
  }
}

}  // namespace toolkit
