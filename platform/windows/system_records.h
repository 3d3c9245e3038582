#pragma once
// The system-information records as the native system hands them and as the program reads
// them. The program reads the classic 32-bit layouts (platform/types.h). A 32-bit process
// gets those from the system as they are; a 64-bit one gets wider pointer fields, which move
// the processor count of the basic record from byte 40 to byte 56.
#include <cstddef>
#include <cstdint>

namespace platform::windows {

// The native basic record of a 64-bit process: seven 32-bit fields, then three pointer-sized
// ones from byte 32 (lowest and highest user address, active processor mask), then the
// processor count at 56.
inline constexpr std::size_t kNativeBasicInformation64Length = 64;

// The classic record from the 64-bit one: the 32-bit fields as they are, the pointer fields
// clamped to 32 bits, the processor count at 40. `native` holds 64 bytes, `classic` 44.
void ClassicBasicInformation(const unsigned char* native, unsigned char* classic);

}  // namespace platform::windows
