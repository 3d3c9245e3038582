#pragma once
// The accessible tree (toolkit/accessible.h) on the AT-SPI2 bus, where Linux screen readers
// look for it: each node an object of ours that answers the Accessible, Component, Action and
// Value interfaces from the tree at the moment it is asked, and the tree's changes sent as
// AT-SPI events while some client has registered for events.
//
// The bridge never waits and never starts anything. It finds the bus in this order: the
// AT_SPI_BUS_ADDRESS environment variable; org.a11y.Bus.GetAddress on the session bus, asked
// only when that name already has an owner (and again whenever it gains one); the AT_SPI_BUS
// property of the X root window; else there is none and the bridge stays idle. Only addresses
// of local sockets are used: another transport could make a connection start a program.
//
// Its connections join the backend's wait (PrepareWait, AfterWait) and are read only when
// they have something. A connection that fails or dies is dropped: the program goes on as
// without a bridge.
#include <poll.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/accessible.h"
#include "toolkit/backends/x11/sd_bus_library.h"


namespace toolkit {

// What the bridge asks of its backend.
struct AtspiScreen {
  std::function<Point(WindowId)> window_origin;  // a window's top-left on the screen
  std::function<int()> scale;                     // screen pixels a side per window pixel
  std::function<std::string()> root_bus_address;  // the X root window's AT_SPI_BUS property
};

class AtspiBridge final : private AccessibleListener {
 public:
  static constexpr int kMostDescriptors = 2;
  // Starts looking for the bus; returns at once.
  AtspiBridge(AccessibleTree& tree, AtspiScreen screen);
  ~AtspiBridge();
  AtspiBridge(const AtspiBridge&) = delete;
  AtspiBridge& operator=(const AtspiBridge&) = delete;

  // Before the backend's wait: the descriptors to watch (up to kMostDescriptors, into `fds`),
  // how many, and `timeout_ms` lowered to when a connection has work due (-1: no limit).
  int PrepareWait(pollfd* fds, int& timeout_ms);
  // After it, with those descriptors and what the wait found on them.
  void AfterWait(const pollfd* fds, int count);

  bool Connected() const { return a11y_ != nullptr; }
  bool Listening() const { return !listeners_.empty(); }

  // The object path of a node; the application's root is kRootPath.
  static constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
  static std::string PathOf(AccessibleId id);
  // The node of an object path: 0 for the root, -1 for a path that names none of ours.
  static std::int64_t IdOfPath(const char* path);

  // atspi_objects.cpp: what the method handlers read.
  AccessibleTree& Tree() { return tree_; }
  const AtspiScreen& Screen() const { return screen_; }
  sd_bus* A11yBus() { return a11y_; }
  // The reference ("(so)") of a node, of the root, or of the desktop we were embedded in.
  std::pair<std::string, std::string> ReferenceOf(std::int64_t id) const;
  const std::pair<std::string, std::string>& DesktopReference() const { return desktop_; }
  const std::string& UniqueName() const { return unique_name_; }
  int ApplicationId() const { return application_id_; }
  void SetApplicationId(int id) { application_id_ = id; }

 private:
  // atspi_discovery.cpp
  void Discover();
  void OpenSessionBus();
  void AskAddress();
  void TryRootProperty();
  void ConnectA11y(const std::string& address);
  static int OnNameHasOwner(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnOwnerChanged(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnAddress(sd_bus_message* m, void* self, sd_bus_error* error);

  // atspi_registration.cpp: the objects, the registry and who listens.
  bool Publish();
  static int OnRegisteredEvents(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnListenerRegistered(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnListenerDeregistered(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnEmbedded(sd_bus_message* m, void* self, sd_bus_error* error);
  void ListenersChanged();

  // atspi_events.cpp
  void AccessibleChanged(const AccessibleEvent& event) override;

  // atspi_bridge.cpp
  void DropA11y();
  void DropSession();
  // Runs what a connection has, a bounded number of messages at a time; false when it died.
  static bool Pump(sd_bus* bus);

  AccessibleTree& tree_;
  AtspiScreen screen_;
  sd_bus* session_ = nullptr;
  sd_bus* a11y_ = nullptr;
  std::vector<sd_bus_slot*> session_slots_;
  std::vector<sd_bus_slot*> a11y_slots_;
  sd_bus_slot* address_slot_ = nullptr;  // the last GetAddress call
  bool asking_address_ = false;
  std::string unique_name_;
  std::pair<std::string, std::string> desktop_;
  std::vector<std::pair<std::string, std::string>> listeners_;  // (bus name, event)
  int application_id_ = 0;
};

}  // namespace toolkit
