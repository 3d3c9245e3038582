// UTF-8 to UTF-16, the form the Windows calls take captions and addresses in.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/utf8.h"

namespace {

// Compares whole converted strings row by row, so the number of U+FFFD units matters too: the
// truncated E5 86 must give one, but ED A0 80 three, since A0 cannot follow ED.
TEST(Utf8ToUtf16, EncodesEachCodePointAndReplacesMalformedBytes) {
  const struct {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"empty", "", u""},
      {"ascii", "open", u"open"},
      {"two and three bytes", "é内存", u"\u00E9\u5185\u5B58"},
      {"above the basic plane: a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"the highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"a stray continuation byte", "a\x80z", u"a\uFFFDz"},
      {"cut short at the end", "a\xE5\x86", u"a\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
  };
  // A mismatch does not stop the loop, so later rows still run; the name tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(toolkit::Utf8ToUtf16(c.utf8), c.utf16) << c.name;
}

}  // namespace
