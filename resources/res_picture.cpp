#include "resources/res_picture.h"

#include <string>

#include "resources/resources.h"

namespace resources {

toolkit::Picture LoadResPicture(int id) {
  const std::span<const std::uint8_t> bytes = Find(id);
  if (bytes.empty()) throw toolkit::Error("no bitmap resource " + std::to_string(id));
  // The resources are part of the program: their bytes last as long as it does.
  return toolkit::LoadPictureDeferred(bytes);
}

}  // namespace resources
