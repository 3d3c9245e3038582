#include "platform/windows/wide_text.h"

#include <climits>

#include "platform/windows/win32_api.h"

namespace platform::windows {

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > std::size_t(INT_MAX)) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;
}

}  // namespace platform::windows
