// The BMP loader on arbitrary bytes: it must decode or throw toolkit::Error, never crash,
// read outside the input or ask for unbounded memory.
#include <cstdint>
#include <span>

#include "toolkit/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const toolkit::Picture p = toolkit::LoadPictureFromMemory(std::span<const std::uint8_t>(data, size));
    // Every pixel and mask entry the picture claims must be there.
    const std::size_t count = std::size_t(p->Width()) * std::size_t(p->Height());
    if (p->Image().pixels.size() != count || (p->HasMask() && p->Mask().size() != count)) __builtin_trap();
  } catch (const toolkit::Error&) {
  }
  return 0;
}
