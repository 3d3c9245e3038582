// The picture fuzzer links the loader without the embedded skin: it decodes only what it is
// given, so the resource table may as well be empty.
#include "resources/resources.h"

namespace resources {
std::span<const std::uint8_t> Find(int) { return {}; }
}  // namespace resources
