#include "resources/resources.h"

#include "resources/embedded.h"

namespace resources {

std::span<const std::uint8_t> Find(int id) {
  // A handful of entries: a linear search is as fast as anything else here.
  for (std::size_t i = 0; i < embedded::kFileCount; ++i) {
    if (embedded::kFiles[i].id == id) return embedded::kFiles[i].bytes;
  }
  return {};
}

}  // namespace resources
