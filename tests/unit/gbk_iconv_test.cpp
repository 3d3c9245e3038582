// GBK through iconv, the conversion the POSIX systems' services give the donation address.
#include "platform/posix/gbk_iconv.h"

#include <gtest/gtest.h>

#include "support/gbk_cases.h"

namespace {

TEST(PosixText, TheDonationTextIsGbk) {
  // The same bytes code page 936 gives on Windows (tests/windows/windows_records_test.cpp).
  for (const auto& c : testing_support::kGbkCases) EXPECT_EQ(platform::posix::Utf8ToGbk(c.utf8), c.gbk) << c.name;
}

}  // namespace
