// Windows's display: the Win32 window system.
#include "toolkit/backends/backend_list.h"
#include "toolkit/backends/win32/win32_choice.h"

namespace toolkit {

std::span<const BackendChoice> PlatformBackends() {
  static constexpr BackendChoice kBackends[] = {
      {"win32", OpenWin32Display},
  };
  return kBackends;
}

}  // namespace toolkit
