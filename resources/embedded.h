#pragma once
// The table of embedded resource files. Its definition is generated at build time from the
// files listed in this folder's CMakeLists.txt.
#include <cstddef>
#include <cstdint>
#include <span>

namespace resources::embedded {

struct File {
  int id;
  std::span<const std::uint8_t> bytes;
};

extern const File kFiles[];
extern const std::size_t kFileCount;

}  // namespace resources::embedded
