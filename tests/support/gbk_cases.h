#pragma once
// The GBK conversions both platforms' services must give: the donation text, plain ASCII, and
// the texts that have no GBK form.
#include <optional>
#include <string>

namespace testing_support {

struct GbkCase {
  const char* name;
  std::string utf8;
  std::optional<std::string> gbk;  // empty: refused
};

inline const GbkCase kGbkCases[] = {
    {"the donation text", "捐助软件：Orvane内存整理器",
     "\xbe\xe8\xd6\xfa\xc8\xed\xbc\xfe\xa3\xba" "Orvane" "\xc4\xda\xb4\xe6\xd5\xfb\xc0\xed\xc6\xf7"},
    {"ASCII", "mail@example.com", "mail@example.com"},
    {"empty", "", ""},
    {"not UTF-8", "\xff\xfe", std::nullopt},
    {"cut short", "a\xe5\x86", std::nullopt},
    {"U+1F600 has no GBK form", "\xf0\x9f\x98\x80", std::nullopt},
};

}  // namespace testing_support
