/*
 * Opens libsystemd at run time and fills the sd-bus pointers in two passes, checking every name
 * before assigning any, so no partial set is left.
 */
#include "toolkit/backends/x11/sd_bus_library.h"

#include <dlfcn.h>

namespace toolkit {

bool LoadSdBus() {
  // Runs once, on the first call; a failure is remembered too, and later calls don't retry.
  static const bool loaded = [] {
    // The library of the runtime package (libsystemd0), never the development link.
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    const void* format = dlsym(library, "sd_bus_object_vtable_format");
    bool all = format != nullptr;
#define ORVANE_SD_BUS_FIND(name) all = all && dlsym(library, #name) != nullptr;
    ORVANE_SD_BUS_FUNCTIONS(ORVANE_SD_BUS_FIND)
#undef ORVANE_SD_BUS_FIND
    if (!all) {
      dlclose(library);
      return false;
    }
#define ORVANE_SD_BUS_SET(name) name = reinterpret_cast<decltype(name)>(dlsym(library, #name));
    ORVANE_SD_BUS_FUNCTIONS(ORVANE_SD_BUS_SET)
#undef ORVANE_SD_BUS_SET
    sd_bus_vtable_format_reference = static_cast<const unsigned*>(format);
    // The handle stays open from here on, because the pointers lead into the library.
    return true;
  }();
  return loaded;
}

}  // namespace toolkit
