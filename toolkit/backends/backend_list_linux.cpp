// Linux's displays: the X server (XWayland included, so Wayland desktops too).
#include "toolkit/backends/backend_list.h"
#include "toolkit/backends/x11/x11_choice.h"

namespace toolkit {

std::span<const BackendChoice> PlatformBackends() {
  static constexpr BackendChoice kBackends[] = {
      {"x11", OpenX11Display},
  };
  return kBackends;
}

}  // namespace toolkit
