// How dense the screen is, as the desktop says: Xft.dpi in the screen's resource database
// (what desktops set for scaling, and what xrdb loads). The screen's own resources
// (SCREEN_RESOURCES) override those of the whole display (RESOURCE_MANAGER). The user's
// ORVANE_SCALE overrides both.
#include <cstring>

#include "toolkit/backends/display_scale.h"
#include "toolkit/backends/x11/x11_state.h"

#include <X11/Xresource.h>

namespace toolkit {
namespace {

std::optional<double> XftDpi(XrmDatabase db) {
  char* type = nullptr;
  XrmValue value{};
  if (db == nullptr || !XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) ||
      value.addr == nullptr) {
    return std::nullopt;
  }
  // The value's size counts its terminating zero, when it has one.
  return ParseDpi(std::string_view(value.addr, strnlen(value.addr, value.size)));
}

}  // namespace

ScaleChoice ChooseX11Scale(X11State& s) {
  XrmInitialize();
  XrmDatabase db = nullptr;
  if (const char* all = XResourceManagerString(s.display)) db = XrmGetStringDatabase(all);
  if (char* own = XScreenResourceString(ScreenOfDisplay(s.display, s.screen))) {
    // Merged in, the screen's entries replace the display's; the merge takes `screen_db` over.
    XrmDatabase screen_db = XrmGetStringDatabase(own);
    XFree(own);
    if (screen_db != nullptr) XrmMergeDatabases(screen_db, &db);
  }
  const std::optional<double> dpi = XftDpi(db);
  if (db != nullptr) XrmDestroyDatabase(db);
  return ScaleFromEnvironment(dpi ? ScaleForDpi(*dpi) : 1);
}

}  // namespace toolkit
