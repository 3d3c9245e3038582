// The contact and donation links of the real window: what each hands to the desktop's opener,
// the red they turn under the pointer, and that no opener is left unreaped.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "app/build_texts.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/proc_status.h"
#include "e2e/support/recording_opener.h"

namespace e2e {
namespace {

// Drives one running program through the pointer and judges its links from outside. The click test
// reads back what a recording opener was given and matches it with the string predicates, then
// looks at the program's child processes; the hover test counts pixels of given colours inside
// each link's label. In both, the cases share one program instance, so each starts from the state
// the case before it left.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
// The size test must come first: with a suffix longer than `s` the subtraction would wrap round
// and `compare` would throw.
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The donation request: the gateway's merchant page with the query the gateway expects.
bool IsDonationRequest(const std::string& url) {
  // Only the start, one parameter in the middle and the end are fixed; what stands between them is
  // not compared. The last condition refuses a raw space, quote or newline anywhere in the
  // address.
  return StartsWith(url, std::string("https://") + build_texts::DonationHost +
                             "/app-merchant-proxy/controller.action?p0_Cmd=Buy&p1_MerId=" +
                             build_texts::MerchantId + "&") &&
         url.find("&p5_Pid=%BE%E8%D6%FA%C8%ED%BC%FE%A3%BA") != std::string::npos &&
         EndsWith(url, std::string("&hmac=") + build_texts::DonationHmac) &&
         url.find_first_of(" \"'\n") == std::string::npos;
}

struct LinkCase {
  const char* name;
  Rect label;
  std::function<bool(const std::string&)> is_target;
};

TEST(X11Links, AClickHandsExactlyTheLinksTargetToTheOpenerAndLeavesNoChildBehind) {
  RecordingOpener opener;
  ASSERT_TRUE(opener.Ok());
  OrvaneApp app;
  ASSERT_TRUE(app.Start({.display = {}, .path_prefix = opener.Directory()}));

  const LinkCase cases[] = {
      {"homepage", layout::kHomepageLink,
       [](const std::string& s) { return s == build_texts::HomepageUrl; }},
      {"mail", layout::kMailLink,
       [](const std::string& s) { return s == std::string("mailto:") + build_texts::ContactEmail; }},
      {"donation", layout::kDonationLink, IsDonationRequest},
  };
  // Recordings pile up over the cases and are not cleared, so the count to wait for runs 1, 2, 3.
  std::size_t expected = 0;
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(app.ClickAt(c.label.x + 12, c.label.CentreY()));
    ++expected;
    // Waiting for "at least" lets a surplus recording end the wait at once; the exact comparison
    // below then reports it.
    ASSERT_TRUE(PollUntil([&] { return opener.Recorded().size() >= expected; }, 5s))
        << "the opener was not run";
    const std::vector<std::string> recorded = opener.Recorded();
    // One argument per click, nothing more: no option, no second target.
    ASSERT_EQ(recorded.size(), expected);
    EXPECT_TRUE(c.is_target(recorded.back())) << "opened " << recorded.back();
  }

  // The program reaps every opener it started once it has finished.
  const bool reaped = PollUntil([&] { return ZombieChildrenOf(app.Pid()).empty(); }, 5s, 50ms);
  std::string zombies;
  for (const ChildInfo& z : ZombieChildrenOf(app.Pid())) zombies += " " + std::to_string(z.pid) + " " + z.name;
  EXPECT_TRUE(reaped) << "unreaped children:" << zombies;
  // An opener that is still running is no zombie and would pass the check above, so the list of
  // all children must empty too.
  EXPECT_TRUE(PollUntil([&] { return ChildrenOf(app.Pid()).empty(); }, 5s, 50ms))
      << "an opener still runs as the program's child";
  EXPECT_TRUE(app.Running());
}

// How often the program's reaper thread has gone to sleep and been woken so far; nullopt while
// it has no such thread.
std::optional<long> ReaperWakeUps(pid_t pid) { return ThreadWakeUps(pid, "orvane-reaper"); }

// Started by a shell that left a child running and exec'd the program, the program is that
// child's parent, and nobody else will collect it: once it ends it must be collected, and the
// reaper must not wake over and over for it.
TEST(X11Links, AChildInheritedAcrossExecIsCollectedAndLeavesTheReaperAsleep) {
  RecordingOpener opener;
  ASSERT_TRUE(opener.Ok());
  OrvaneApp app;
  app.SetLauncher({"sh", "-c", "sleep 1 & exec \"$@\"", "sh"});
  ASSERT_TRUE(app.Start({.display = {}, .path_prefix = opener.Directory()}));
  ASSERT_TRUE(app.ClickAt(layout::kMailLink.x + 12, layout::kMailLink.CentreY()));
  ASSERT_TRUE(PollUntil([&] { return !opener.Recorded().empty(); }, 5s)) << "the opener was not run";

  const bool collected = PollUntil([&] { return ChildrenOf(app.Pid()).empty(); }, 10s, 50ms);
  std::string left;
  for (const ChildInfo& c : ChildrenOf(app.Pid())) left += " " + std::to_string(c.pid) + " " + c.name + " " + c.state;
  EXPECT_TRUE(collected) << "children left:" << left;
  // Once the thread has gone back to sleep after collecting them: the same count twice.
  std::optional<long> wake_ups = ReaperWakeUps(app.Pid());
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(100ms);
    const auto now = ReaperWakeUps(app.Pid());
    if (now == wake_ups) break;
    wake_ups = now;
  }
  ASSERT_TRUE(wake_ups) << "no reaper thread";
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(ReaperWakeUps(app.Pid()), wake_ups) << "the reaper woke with no child left";
  EXPECT_TRUE(app.Running());
}

struct HoverCase {
  const char* name;
  Rect label;
  Rgb rest;
  // A neighbouring control the pointer moves to straight from the link.
  int neighbour_x, neighbour_y;
};

TEST(X11Links, ALinkTurnsRedUnderThePointerAndOnlyTheBareWindowRestoresIt) {
  const HoverCase cases[] = {
      {"homepage", layout::kHomepageLink, colours::kHomepageRest, 60, layout::kHomepageLink.CentreY()},
      {"mail", layout::kMailLink, colours::kText, 240, layout::kMailLink.CentreY()},
      {"donation", layout::kDonationLink, colours::kText, layout::kContactLine.CentreX(),
       layout::kContactLine.CentreY()},
  };
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  for (const HoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rest = app.Capture();
    ASSERT_TRUE(rest);
    EXPECT_GT(CountColour(*rest, c.label, c.rest), 30) << "not in its rest colour at first";
    // Also catches a red left over from the previous case.
    EXPECT_EQ(CountPixels(*rest, c.label, IsRed), 0);

    ASSERT_TRUE(app.MoveTo(c.label.x + 12, c.label.CentreY()));
    // Both conditions are needed: a half-repainted label with, say, 40 hover pixels and 3 rest
    // pixels does not count as red yet.
    auto red = [&](const Image& i) {
      return CountColour(i, c.label, colours::kLinkHover) > 30 && CountColour(i, c.label, c.rest) == 0;
    };
    EXPECT_TRUE(app.WaitForImage(red, 5s)) << "the link did not turn red under the pointer";

    // Over another control the link stays red.
    ASSERT_TRUE(app.MoveTo(c.neighbour_x, c.neighbour_y));
    // Here the poll looks for the failure, so a good run lasts the full 400 ms. A capture that
    // fails is not taken as a lost red.
    const bool restored_early = PollUntil(
        [&] {
          const auto i = app.Capture();
          return i && !red(*i);
        },
        400ms, 50ms);
    EXPECT_FALSE(restored_early) << "the link lost its red over a neighbouring control";

    // Leaving the pointer here also gives the next case its starting point, with no link under it.
    ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
    const auto back = app.WaitForImage(
        [&](const Image& i) {
          return CountColour(i, c.label, c.rest) > 30 && CountColour(i, c.label, colours::kLinkHover) == 0;
        },
        5s);
    EXPECT_TRUE(back) << "the bare window did not restore the rest colour";
  }
}

}  // namespace
}  // namespace e2e
