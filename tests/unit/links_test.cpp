// The contact and donation links of the main window: hover colours, what each click hands to
// the shell or a browser, and the donation request itself.
#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/build_texts.h"
#include "app/donation_url.h"
#include "support/main_window.h"

namespace {

using testing_support::MainWindow;

// Colours keep red in the low byte and blue in the high one, so 0xFF is red and 0xFF0000 is blue.
// Grey reads the same either way.
constexpr toolkit::Colour kRed = 0xFF, kGrey = 0x404040, kBlue = 0xFF0000;

// lbl(6), lbl(7), lbl(10).
using LinkColours = std::array<toolkit::Colour, 3>;
constexpr LinkColours kRest{kGrey, kGrey, kBlue};

// The order 6, 7, 10 must match LinkColours, because the tests compare by position.
LinkColours ColoursOf(const frmMain& f) {
  return {f.lbl(6).ForeColor(), f.lbl(7).ForeColor(), f.lbl(10).ForeColor()};
}

// Window pixels, from the control table (twips / 15).
constexpr toolkit::Point kMail{304, 264}, kDonation{120, 248}, kHomepage{152, 264};
// The two points of a pair lie two pixels apart at the same height, one on the link and one on the
// label overlapping it, so a move between them goes from control to control and does not touch the
// bare window.
constexpr toolkit::Point kHomepageLeftEdge{89, 264}, kHomepageLead{87, 264};  // lbl(10) | lbl(9)
constexpr toolkit::Point kMailLeftEdge{257, 264}, kMailLead{255, 264};        // lbl(6) | lbl(11)
constexpr toolkit::Point kContactLine{268, 248}, kLinkHeading{76, 230};
constexpr toolkit::Point kSeparator{150, 237}, kCpuMeter{140, 175}, kExitButton{296, 116};
constexpr toolkit::Point kCpuLine{140, 160};
// No control may lie under these two points. If the layout grows over one of them, the steps that
// expect the resting colours there fail.
constexpr toolkit::Point kBareGap{220, 264}, kBareMargin{30, 150};

TEST(Links, HoverTurnsALinkRedUntilThePointerReachesTheBareWindow) {
  // A step names the colours of all three links, so a move that lights or restores the wrong one
  // fails as well.
  struct Step {
    toolkit::Point at;
    LinkColours after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const LinkColours mail_red{kRed, kGrey, kBlue}, donation_red{kGrey, kRed, kBlue}, homepage_red{kGrey, kGrey, kRed};
  // Steps within a case build on each other. In the fourth case the donation link stays red when
  // the pointer goes on to the homepage link, giving grey, red, red, then the mail link makes it
  // three reds, and a single move to the bare window resets them together.
  const Case cases[] = {
      {"mail link, the label overlapping it, the bare window",
       {{kMailLeftEdge, mail_red}, {kMailLead, mail_red}, {kBareGap, kRest}}},
      {"homepage link, the label overlapping it, the bare window",
       {{kHomepageLeftEdge, homepage_red}, {kHomepageLead, homepage_red}, {kBareMargin, kRest}}},
      {"donation link across other controls",
       {{kDonation, donation_red},
        {kSeparator, donation_red},
        {kContactLine, donation_red},
        {kCpuMeter, donation_red},
        {kExitButton, donation_red},
        {kCpuLine, donation_red},
        {kBareMargin, kRest}}},
      {"all three lit, one bare move restores all",
       {{kDonation, donation_red}, {kHomepage, {kGrey, kRed, kRed}}, {kMail, {kRed, kRed, kRed}}, {kBareGap, kRest}}},
      {"labels that are no links stay as they are",
       {{kHomepageLead, kRest}, {kMailLead, kRest}, {kContactLine, kRest}, {kLinkHeading, kRest}, {kCpuLine, kRest}}},
      {"the bare window at rest", {{kBareMargin, kRest}, {kBareGap, kRest}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case keeps links lit by one case from becoming the starting state of
    // the next.
    MainWindow w;
    frmMain& f = w.Start();
    EXPECT_EQ(ColoursOf(f), kRest);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      w.MoveTo(c.steps[i].at);
      EXPECT_EQ(ColoursOf(f), c.steps[i].after) << "after step " << i;
    }
    // These labels must still be grey after the whole walk, including 9 and 11, which the pointer
    // crossed right beside a red link.
    for (int i : {9, 11, 12, 5, 0})
      EXPECT_EQ(f.lbl(i).ForeColor(), kGrey) << "lbl(" << i << ")";
  }
}

TEST(Links, TheHoverColourReachesTheScreen) {
  MainWindow w;
  frmMain& f = w.Start();
  // Counts the pixels within the donation label that are shown as pure red. Blended shades are not
  // counted, so the test asks for more than 20 rather than an exact number.
  const auto reds = [&] {
    const toolkit::PixelRect b = f.lbl(7).PixelBounds();
    int n = 0;
    for (int y = b.y; y < b.Bottom(); ++y)
      for (int x = b.x; x < b.Right(); ++x) n += w.h.Shown(f, x, y) == toolkit::PixelFromRGB(255, 0, 0);
    return n;
  };
  EXPECT_EQ(reds(), 0);
  w.MoveTo(kDonation);
  EXPECT_GT(reds(), 20);
  w.MoveTo(kBareMargin);
  EXPECT_EQ(reds(), 0);
}

TEST(Links, MailAndHomepageGoToTheShellHidden) {
  struct Case {
    const char* name;
    toolkit::Point at;
    std::string file;
  };
  const Case cases[] = {
      {"mail", kMail, std::string("mailto:") + build_texts::ContactEmail},
      {"homepage", kHomepage, build_texts::HomepageUrl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindow w;
    frmMain& f = w.Start();
    // ShellExecute signals failure with a value of 32 or less, so 2 is a refusal.
    w.system.shell_result = 2;  // the platform could not open it: nothing shows, nothing changes
    w.Click(c.at);
    ASSERT_EQ(w.system.shell_calls.size(), 1u);
    const fakes::ShellCall& call = w.system.shell_calls[0];
    EXPECT_EQ(call.hwnd, f.hWnd());
    EXPECT_EQ(call.operation, "open");
    EXPECT_EQ(call.file, c.file);
    // The optional arguments must be absent altogether; an empty string would fail here.
    EXPECT_FALSE(call.parameters.has_value());
    EXPECT_FALSE(call.directory.has_value());
    // 0 is SW_HIDE.
    EXPECT_EQ(call.show_command, 0);
    EXPECT_TRUE(w.system.browsers.empty());
    EXPECT_FALSE(w.h.app.Ended());
    // The failed first attempt must not disable the link: a second click makes a second call.
    w.Click(c.at);
    EXPECT_EQ(w.system.shell_calls.size(), 2u);
  }
}

TEST(Links, EveryDonationClickOpensOneMoreBrowserAndKeepsOnlyTheNewest) {
  MainWindow w;
  frmMain& f = w.Start();
  EXPECT_EQ(f.CurrentBrowser(), nullptr);
  for (int i = 0; i < 3; ++i) w.Click(kDonation);
  ASSERT_EQ(w.system.browsers.size(), 3u);
  // The whole call list is compared, so the window must be made visible before it navigates, and
  // any further call on an earlier browser would show up here.
  for (const auto& browser : w.system.browsers)
    EXPECT_EQ(browser->calls, (std::vector<std::string>{"SetVisible(true)", "Navigate(" + DonationUrl(w.system) + ")"}));
  // The earlier ones were let go, not closed: nothing was asked of them after their navigation.
  EXPECT_FALSE(w.system.browsers[0]->alive);
  EXPECT_FALSE(w.system.browsers[1]->alive);
  EXPECT_TRUE(w.system.browsers[2]->alive);
  EXPECT_EQ(w.system.live_browsers(), 1u);
  EXPECT_NE(f.CurrentBrowser(), nullptr);
  EXPECT_TRUE(w.system.shell_calls.empty());
}

// The first click gives the form a browser to hold. When the second cannot get one, the form must
// end up holding none, so the earlier browser is released even though nothing replaces it.
TEST(Links, ABrowserThatCannotBeCreatedChangesNothingElse) {
  MainWindow w;
  frmMain& f = w.Start();
  w.Click(kDonation);
  w.system.refuse_browsers = true;
  w.Click(kDonation);
  EXPECT_EQ(f.CurrentBrowser(), nullptr);
  EXPECT_EQ(w.system.live_browsers(), 0u);
  EXPECT_FALSE(w.h.app.Ended());
}

TEST(Links, OtherLabelsIgnoreClicks) {
  MainWindow w;
  frmMain& f = w.Start();
  for (toolkit::Point at : {kHomepageLead, kMailLead, kContactLine, kLinkHeading, kCpuLine,
                            MainWindow::Centre(f.lbl(0)), MainWindow::Centre(f.lbl(1)),
                            MainWindow::Centre(f.lbl(2))})
    w.Click(at);
  EXPECT_TRUE(w.system.shell_calls.empty());
  EXPECT_TRUE(w.system.browsers.empty());
  // No blocks requested means that none of these clicks started a release.
  EXPECT_EQ(w.system.block_requests, 0u);
  EXPECT_FALSE(w.h.app.Ended());
}

TEST(Links, ALinkClickDuringTheReleaseIsHandledAtOnce) {
  MainWindow w;
  frmMain& f = w.Start();
  // 99 is a count these clicks cannot produce, so the test also fails if the status is never read.
  std::size_t shell_calls_at_status_read = 99;
  w.system.on_memory_status = [&] { shell_calls_at_status_read = w.system.shell_calls.size(); };
  // Both clicks are queued before any event is pumped. The release handler takes the second one
  // while it is itself still running, which is why one shell call is already recorded when the
  // memory status is read.
  w.QueueClick(MainWindow::Centre(f.cmd(1)));
  w.QueueClick(kMail);
  w.h.app.DoEvents();
  EXPECT_EQ(shell_calls_at_status_read, 1u);  // before the release had read anything
  // 592 blocks, the full amount: the link click in between did not cut the release short.
  EXPECT_EQ(w.system.block_requests, 1024u - 400u - 32u);
}

// --- The donation request.

std::string GbkToUtf8(const std::string& gbk) {
  // iconv_open takes the target encoding first. Failures in this helper return a readable marker,
  // so the comparison in the test fails and shows the reason.
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == iconv_t(-1)) return "<no GBK converter>";
  // Declared after the check above, so a failed descriptor is never closed, while both later
  // returns close a good one.
  std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
  // A two-byte GBK character takes at most three bytes in UTF-8, so doubling leaves room. The 26
  // bytes of the product text get 56 and need 36.
  std::string in = gbk, out(gbk.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == std::size_t(-1)) return "<not GBK>";
  // iconv lowers dst_left by what it wrote, so this cuts the unused tail: 56 less 20 leaves 36.
  out.resize(out.size() - dst_left);
  return out;
}

// "%XX" triples back to bytes; "<bad>" when anything else, or lower-case hex, is found.
std::string PercentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 3) {
    // The second half catches a triple cut short: for "%4" the index 0 + 2 reaches the size 2.
    if (s[i] != '%' || i + 2 >= s.size()) return "<bad>";
    const auto hex = [](char c) {
      return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    };
    const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
    if (hi < 0 || lo < 0) return "<bad>";
    // For "%BE" this is 11 * 16 + 14, the byte 0xBE.
    out += char(hi * 16 + lo);
  }
  return out;
}

// Returns a list of pairs rather than a map, so that the order of the keys and any duplicates stay
// visible to the test. A URL without a question mark gives an empty list.
std::vector<std::pair<std::string, std::string>> QueryOf(const std::string& url) {
  std::vector<std::pair<std::string, std::string>> query;
  const std::size_t start = url.find('?');
  if (start == std::string::npos) return query;
  std::size_t at = start + 1;
  for (;;) {
    const std::size_t amp = url.find('&', at);
    const std::string item = url.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
    const std::size_t eq = item.find('=');
    // An item without an equals sign becomes a key with a marker value, which keeps it apart from
    // "p2_Order=", whose value is empty. A trailing ampersand would likewise add an item with an
    // empty key.
    query.emplace_back(item.substr(0, eq), eq == std::string::npos ? "<no =>" : item.substr(eq + 1));
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  return query;
}

TEST(DonationUrl, IsTheGatewaysMerchantPageWithItsQueryInOrder) {
  fakes::FakeServices system;
  const std::string url = DonationUrl(system);
  const std::string base =
      std::string("https://") + build_texts::DonationHost + "/app-merchant-proxy/controller.action?";
  EXPECT_EQ(url.substr(0, base.size()), base);

  const auto query = QueryOf(url);
  std::vector<std::string> keys;
  for (const auto& [key, value] : query) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"p0_Cmd", "p1_MerId", "p2_Order", "p3_Amt", "p4_Cur", "p5_Pid",
                                            "p6_Pcat", "p7_Pdesc", "p8_Url", "p9_SAF", "pa_MP", "pd_FrpId",
                                            "pv_Ver", "hmac"}));
  // Must stop the test on failure, since the checks below index up to 13.
  ASSERT_EQ(query.size(), 14u);
  // Positions 1, 5 and 13 are left out because their values are checked separately below.
  const std::pair<std::size_t, const char*> fixed[] = {
      {0, "Buy"}, {2, ""}, {3, "0.0"}, {4, "CNY"}, {6, ""}, {7, ""},
      {8, ""},    {9, "true"}, {10, ""}, {11, ""}, {12, "2.0"},
  };
  for (const auto& [i, value] : fixed) EXPECT_EQ(query[i].second, value) << query[i].first;

  EXPECT_EQ(query[1].second, build_texts::MerchantId);
  EXPECT_FALSE(query[1].second.empty());
  for (char c : query[1].second) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << query[1].second;

  const std::string& pid = query[5].second;
  // A search from the end limited to position 0 is a starts-with test. It pins the escapes as
  // written; the next check decodes them.
  EXPECT_EQ(pid.rfind("%BE%E8%D6%FA%C8%ED%BC%FE%A3%BA", 0), 0u) << pid;
  EXPECT_EQ(GbkToUtf8(PercentDecode(pid)), "捐助软件：Orvane内存整理器");

  const std::string& hmac = query[13].second;
  // Only the form of the value is checked here, 32 lower-case hex digits, in contrast to the
  // upper-case percent escapes.
  EXPECT_EQ(hmac.size(), 32u);
  for (char c : hmac) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << hmac;
}

TEST(DonationUrl, IsBuiltFromItsParts) {
  fakes::FakeServices system;
  // The parts are host, merchant number, hmac and product name. The name follows the fixed prefix
  // in p5_Pid, with "Ab" becoming %41%62, and the hmac is passed through unchanged.
  EXPECT_EQ(BuildDonationUrl(system, {"gw.example.org", "42", "ffffffffffffffffffffffffffffffff", "Ab"}),
            "https://gw.example.org/app-merchant-proxy/controller.action?p0_Cmd=Buy&p1_MerId=42&p2_Order=&"
            "p3_Amt=0.0&p4_Cur=CNY&p5_Pid=%BE%E8%D6%FA%C8%ED%BC%FE%A3%BA%41%62&p6_Pcat=&p7_Pdesc=&p8_Url=&"
            "p9_SAF=true&pa_MP=&pd_FrpId=&pv_Ver=2.0&hmac=ffffffffffffffffffffffffffffffff");
}

TEST(DonationUrl, PercentEncodingOfGbk) {
  struct Case {
    const char* utf8;
    const char* encoded;
  };
  // Plain letters are escaped too, so "O" becomes %4F. Text that cannot be converted gives an
  // empty string.
  const Case cases[] = {
      {"", ""},
      {"Orvane", "%4F%72%76%61%6E%65"},
      {"内存", "%C4%DA%B4%E6"},
      {"\xF0\x9F\x98\x80", ""},  // no GBK form
      {"\xE5\x86", ""},          // cut off in the middle of a character
  };
  fakes::FakeServices system;
  for (const Case& c : cases) EXPECT_EQ(PercentEncodeGbk(system, c.utf8), c.encoded) << c.utf8;
}

}  // namespace
