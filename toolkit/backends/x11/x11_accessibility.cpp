// The X11 backend's screen-reader bridge (atspi_bridge.h): made when the application hands
// over its accessible tree, told where our windows lie on the screen, and given the X root
// window's AT_SPI_BUS property, where a desktop's accessibility bus may announce itself.
#include <memory>
#include <utility>
#include <string>

#include "toolkit/backends/x11/atspi_bridge.h"
#include "toolkit/backends/x11/x11_backend.h"
#include "toolkit/backends/x11/x11_state.h"

#include <X11/Xatom.h>

namespace toolkit {
namespace {

std::string RootBusAddress(X11State& s) {
  if (s.closed) return {};
  const Atom property = XInternAtom(s.display, "AT_SPI_BUS", True);
  if (property == 0) return {};  // no client ever named it: no bus announced
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string address;
  // An address is short; a longer property is no address of a bus.
  if (XGetWindowProperty(s.display, s.root, property, 0, 1024, False, XA_STRING, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_STRING && format == 8 && after == 0 && data != nullptr)
    address.assign(reinterpret_cast<const char*>(data), count);
  if (data != nullptr) XFree(data);
  return address;
}

}  // namespace

void X11Backend::AttachAccessibility(AccessibleTree* tree) {
  atspi_.reset();
  accessible_tree_ = tree;
}

void X11Backend::StartAccessibility() {
  AccessibleTree* tree = std::exchange(accessible_tree_, nullptr);
  if (tree == nullptr) return;
  X11State* s = s_.get();
  AtspiScreen screen;
  screen.window_origin = [this](WindowId w) { return WindowPosition(w); };
  screen.scale = [s] { return s->scale; };
  screen.root_bus_address = [s] { return RootBusAddress(*s); };
  atspi_ = std::make_unique<AtspiBridge>(*tree, std::move(screen));
}

int X11Backend::AccessibilityWait(pollfd* fds, int& timeout_ms) {
  return atspi_ ? atspi_->PrepareWait(fds, timeout_ms) : 0;
}

void X11Backend::AccessibilityRun(const pollfd* fds, int count) {
  if (atspi_) atspi_->AfterWait(fds, count);
}

}  // namespace toolkit
