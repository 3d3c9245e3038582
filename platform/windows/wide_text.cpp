/*
 * Converts through the toolkit, then copies unit for unit, since wchar_t on Windows is 16 bits.
 */
#include "platform/windows/wide_text.h"

#include "toolkit/utf8.h"

namespace platform::windows {

std::wstring Widen(std::string_view utf8) {
  const std::u16string wide = toolkit::Utf8ToUtf16(utf8);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace platform::windows
