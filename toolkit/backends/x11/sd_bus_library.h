#pragma once
// sd-bus, taken from libsystemd when the screen readers' bridge first needs it rather than
// linked: the program starts, shows its window and runs without libsystemd and its libraries
// loaded until there is an accessibility bus to reach. Every function the bridge calls is a
// pointer of the same name here, so the bridge's code, all inside namespace toolkit, reads as
// ordinary sd-bus code; they are null until LoadSdBus has succeeded.
#include <systemd/sd-bus.h>

namespace toolkit {

#define ORVANE_SD_BUS_FUNCTIONS(X)                                                                        \
  X(sd_bus_add_fallback_vtable) X(sd_bus_add_match_async) X(sd_bus_add_object_vtable)                     \
  X(sd_bus_call_method_async) X(sd_bus_close_unref) X(sd_bus_error_set) X(sd_bus_get_events)              \
  X(sd_bus_get_fd) X(sd_bus_get_n_queued_write) X(sd_bus_get_timeout) X(sd_bus_get_unique_name) X(sd_bus_is_open)                      \
  X(sd_bus_match_signal_async) X(sd_bus_message_append) X(sd_bus_message_close_container)                 \
  X(sd_bus_message_enter_container) X(sd_bus_message_get_path) X(sd_bus_message_is_method_error)          \
  X(sd_bus_message_new_method_return) X(sd_bus_message_new_signal) X(sd_bus_message_open_container)       \
  X(sd_bus_message_read) X(sd_bus_message_unref) X(sd_bus_new) X(sd_bus_process)                          \
  X(sd_bus_reply_method_return) X(sd_bus_send) X(sd_bus_set_address) X(sd_bus_set_bus_client)            \
  X(sd_bus_slot_unref) X(sd_bus_start)

#define ORVANE_SD_BUS_POINTER(name) inline decltype(&::name) name = nullptr;
ORVANE_SD_BUS_FUNCTIONS(ORVANE_SD_BUS_POINTER)
#undef ORVANE_SD_BUS_POINTER

// A vtable's first entry names the library's vtable format by that variable's address.
// SD_BUS_VTABLE_START, expanded in namespace toolkit, takes this stand-in's; the real address
// (found by LoadSdBus) goes into each vtable before it is handed to the library.
inline const unsigned sd_bus_object_vtable_format = 0;
inline const unsigned* sd_bus_vtable_format_reference = nullptr;

// Loads libsystemd's sd-bus once; false, and every pointer left null, when the library or any
// function of it is missing.
bool LoadSdBus();

}  // namespace toolkit
