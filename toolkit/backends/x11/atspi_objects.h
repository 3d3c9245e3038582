#pragma once
// The bridge's objects on the accessibility bus: the application's root and one object per
// node, answering from the tree at the moment they are asked.
#include <vector>

#include "toolkit/backends/x11/atspi_bridge.h"

namespace toolkit {

// Adds the objects' interfaces to the bridge's accessibility bus, their slots to `slots`;
// false when the bus refused them.
bool AddAtspiObjects(AtspiBridge& bridge, std::vector<sd_bus_slot*>& slots);

// AT-SPI's numbers for our roles and states (AtspiRole, AtspiStateType).
std::uint32_t AtspiRole(AccessibleRole role);
// The two 32-bit words of an AT-SPI state set.
void AtspiStates(std::uint32_t states, std::uint32_t out[2]);
// A node's box in the coordinates AT-SPI asks for: 0 the screen's, 1 the window's, 2 the
// parent's (for a frame, the screen's).
PixelRect AtspiExtents(const AtspiScreen& screen, const AccessibleNode& node, std::uint32_t coordinate_type);

}  // namespace toolkit
