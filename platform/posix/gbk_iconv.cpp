// GBK through glibc's iconv.
#include "platform/posix/gbk_iconv.h"

#include <iconv.h>

#include <memory>

namespace platform::posix {

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == iconv_t(-1)) return std::nullopt;
  std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
  std::string in(utf8);
  // GBK needs at most two bytes per character and UTF-8 at least one, so this is enough. One
  // three-byte character gets 10 bytes; if it fills 2, dst_left ends at 8.
  std::string out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == std::size_t(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace platform::posix
