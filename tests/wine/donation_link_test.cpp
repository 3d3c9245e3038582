// The donation link under Wine, whose browser application object takes minutes to fail (its
// RPC service does not start): the window goes on meanwhile, its tick and its buttons, and the
// page reaches the shell's opener, here a stand-in for the desktop's that writes down what it
// was given.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/donation_url.h"
#include "e2e/support/memory_ballast.h"
#include "e2e/support/pixels.h"
#include "e2e/support/temp_dir.h"
#include "platform/linux/linux_services.h"
#include "wine/wine_app.h"

namespace wine {
namespace {

namespace layout = e2e::layout;
namespace colours = e2e::colours;

std::string Contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The address with escaped unreserved characters (letters, digits, "-._~") written plainly:
// the same address to a browser, and what Wine's URL handling makes of it on the way.
std::string Canonical(const std::string& url) {
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      const char c = char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      if (std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~").find(c) != std::string_view::npos) {
        out += c;
        i += 2;
        continue;
      }
    }
    out += url[i];
  }
  return out;
}

TEST(WineDonationLink, TheWindowGoesOnWhileTheBrowserObjectIsAskedForAndThePageReachesTheOpener) {
  e2e::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  // Wine hands web pages to the desktop's opener, the first of its list on PATH.
  const std::string bin = (dir.Path() / "bin").string(), record = (dir.Path() / "opened").string();
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
  {
    std::ofstream opener(bin + "/xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" << record << "'\n";
  }
  ASSERT_EQ(::chmod((bin + "/xdg-open").c_str(), 0755), 0);

  WineApp app;
  ASSERT_TRUE(app.Start(1, {}, bin));
  ASSERT_TRUE(app.ClickAt(layout::kDonationLink.CentreX(), layout::kDonationLink.CentreY()));

  // The next tick shows the memory this test takes from the system.
  const auto before = app.Capture();
  ASSERT_TRUE(before);
  const long available = e2e::AvailableMegabytes();
  e2e::MemoryBallast ballast(available > 2048 ? 256 : 32);
  const auto ticked = app.WaitForImage(
      [&](const e2e::Image& i) { return e2e::AreaDiffers(*before, i, layout::kTextLine[0]); }, 3s);
  EXPECT_TRUE(ticked.has_value()) << "no tick after the click on the donation link";
  ballast.Release();

  // A release click answers: its progress meter shows.
  ASSERT_TRUE(app.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()));
  const auto releasing = app.WaitForImage(ProgressShown, 3s);
  EXPECT_TRUE(releasing.has_value()) << "the release button did not answer";

  // The object has a few seconds; then the shell's opener has the page.
  platform::LinuxServices texts;  // the address's GBK, as the program makes it
  const std::string want = Canonical(DonationUrl(texts));
  const bool opened = e2e::PollUntil(
      [&] { return Canonical(Contents(record)).find(want) != std::string::npos; }, 20s, 100ms);
  EXPECT_TRUE(opened) << "the opener was given: " << Contents(record);
  EXPECT_TRUE(app.Process().Running());
}

}  // namespace
}  // namespace wine
