// GBK through the system's code page 936.
#include "platform/windows/gbk.h"

#include <climits>

#include "platform/windows/win32_api.h"

namespace platform::windows {

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  if (utf8.size() > std::size_t(INT_MAX / 2)) return std::nullopt;
  // Strict in both directions: bad UTF-8 and a character GBK lacks both refuse the text,
  // rather than sending a "?" in its place.
  const int wide_n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  if (wide_n <= 0) return std::nullopt;
  std::wstring wide(std::size_t(wide_n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), wide_n);
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(936, 0, wide.data(), wide_n, nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return std::nullopt;
  std::string out(std::size_t(n), '\0');
  WideCharToMultiByte(936, 0, wide.data(), wide_n, out.data(), n, nullptr, &lossy);
  if (lossy) return std::nullopt;
  return out;
}

}  // namespace platform::windows
