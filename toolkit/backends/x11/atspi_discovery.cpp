// Finding the accessibility bus without waiting for anything and without starting it: a
// desktop where no one uses a screen reader must not get its bus launcher, bus and registry
// started by us.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "toolkit/backends/x11/atspi_bridge.h"

namespace toolkit {
namespace {

constexpr const char* kA11yBusName = "org.a11y.Bus";

// Only local sockets: sd-bus also knows transports that start a program (unixexec:) or leave
// the machine, and the root window's property can be set by any client of the display.
bool LocalSocketAddress(const std::string& address) {
  if (address.empty() || address.size() > 4096) return false;
  std::size_t start = 0;
  while (start <= address.size()) {
    const std::size_t end = address.find(';', start);
    const std::string entry = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!entry.empty() && entry.rfind("unix:", 0) != 0) return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

// A connection to `address` as a bus client, started (its socket connected, its greeting
// queued) but not waited for; null when it cannot be made.
sd_bus* StartClient(const std::string& address) {
  if (!LocalSocketAddress(address) || !LoadSdBus()) return nullptr;
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    sd_bus_close_unref(bus);
    return nullptr;
  }
  return bus;
}

std::string SessionBusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a != nullptr && *a != '\0') return a;
  // Where a systemd user session keeps it. Looked at first, so a machine without one is not
  // even asked to connect.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime != '/') return {};
  const std::string path = std::string(runtime) + "/bus";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  return "unix:path=" + path;
}

}  // namespace

void AtspiBridge::Discover() {
  if (const char* a = std::getenv("AT_SPI_BUS_ADDRESS"); a != nullptr && *a != '\0') {
    ConnectA11y(a);
    return;
  }
  OpenSessionBus();
  if (session_ == nullptr) TryRootProperty();
}

void AtspiBridge::OpenSessionBus() {
  const std::string address = SessionBusAddress();
  if (address.empty()) return;
  session_ = StartClient(address);
  if (session_ == nullptr) return;
  // Whoever starts the accessibility bus later (a screen reader coming up) is followed.
  sd_bus_slot* slot = nullptr;
  if (sd_bus_add_match_async(session_, &slot,
                             "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                             "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.a11y.Bus'",
                             &AtspiBridge::OnOwnerChanged, nullptr, this) >= 0)
    session_slots_.push_back(slot);
  slot = nullptr;
  if (sd_bus_call_method_async(session_, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", &AtspiBridge::OnNameHasOwner, this, "s",
                               kA11yBusName) < 0) {
    DropSession();
    return;
  }
  session_slots_.push_back(slot);
}

int AtspiBridge::OnNameHasOwner(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* b = static_cast<AtspiBridge*>(self);
  int has = 0;
  if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "b", &has) < 0) has = 0;
  if (b->a11y_ != nullptr) return 0;
  if (has)
    b->AskAddress();
  else
    b->TryRootProperty();
  return 0;
}

int AtspiBridge::OnOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* b = static_cast<AtspiBridge*>(self);
  const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) < 0) return 0;
  if (std::string_view(name) != kA11yBusName || *new_owner == '\0') return 0;
  if (b->a11y_ == nullptr) b->AskAddress();
  return 0;
}

void AtspiBridge::AskAddress() {
  if (session_ == nullptr || asking_address_) return;
  sd_bus_slot* slot = nullptr;
  // Sent only to a name that has an owner: a call to an unowned one would activate it.
  if (sd_bus_call_method_async(session_, &slot, kA11yBusName, "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                               &AtspiBridge::OnAddress, this, "") < 0)
    return;
  // Held until the next question or the connection's end: a floating one outlived the
  // connection, and one kept per question would pile up as the name changes owners.
  if (address_slot_) sd_bus_slot_unref(address_slot_);
  address_slot_ = slot;
  asking_address_ = true;
}

int AtspiBridge::OnAddress(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* b = static_cast<AtspiBridge*>(self);
  b->asking_address_ = false;
  const char* address = nullptr;
  if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "s", &address) < 0) return 0;
  if (b->a11y_ == nullptr) b->ConnectA11y(address);
  return 0;
}

void AtspiBridge::TryRootProperty() {
  if (a11y_ != nullptr || !screen_.root_bus_address) return;
  const std::string address = screen_.root_bus_address();
  if (!address.empty()) ConnectA11y(address);
}

void AtspiBridge::ConnectA11y(const std::string& address) {
  a11y_ = StartClient(address);
  if (a11y_ != nullptr && !Publish()) DropA11y();
}

}  // namespace toolkit
