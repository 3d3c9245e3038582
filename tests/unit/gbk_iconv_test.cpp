// GBK through iconv, the conversion the POSIX systems' services give the donation address.
#include "platform/posix/gbk_iconv.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(PosixText, TheDonationTextIsGbk) {
  // The bytes the Windows code page 936 gives for the same text.
  const std::string expected = "\xbe\xe8\xd6\xfa\xc8\xed\xbc\xfe\xa3\xba" "Orvane" "\xc4\xda\xb4\xe6\xd5\xfb\xc0\xed\xc6\xf7";
  EXPECT_EQ(platform::posix::Utf8ToGbk("捐助软件：Orvane内存整理器"), expected);
  EXPECT_EQ(platform::posix::Utf8ToGbk("mail@example.com"), "mail@example.com");
  EXPECT_EQ(platform::posix::Utf8ToGbk(""), "");
  EXPECT_EQ(platform::posix::Utf8ToGbk("\xff\xfe"), std::nullopt);          // not UTF-8
  EXPECT_EQ(platform::posix::Utf8ToGbk("a\xe5\x86"), std::nullopt);         // cut short
  EXPECT_EQ(platform::posix::Utf8ToGbk("\xf0\x9f\x98\x80"), std::nullopt);  // U+1F600 has no GBK form
}

}  // namespace
