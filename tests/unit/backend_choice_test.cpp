// Start-up's choice of display: the platform's backends tried in order, the first that opens
// winning, and a start where none opens saying what each lacked.
#include "toolkit/backend_choice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/backends/headless/headless_backend.h"

namespace {

// Checks how OpenFirstBackend walks a list of display openers, using stubs that note their own
// call in a shared log and then return a headless display or null. Each case empties the log, runs
// the choice over its own list and compares whether a display came back, which openers ran and
// what the report says. The log outlives a case, so without the emptying, earlier calls would
// count as extra attempts.
std::vector<std::string> tried;  // the entries asked, in order

std::unique_ptr<toolkit::DisplayBackend> Opens(std::string&) {
  tried.push_back("opens");
  return std::make_unique<toolkit::HeadlessBackend>(toolkit::PixelSize{640, 480});
}
std::unique_ptr<toolkit::DisplayBackend> NoServer(std::string& lacked) {
  tried.push_back("no server");
  lacked = "cannot open the X display";
  return nullptr;
}
std::unique_ptr<toolkit::DisplayBackend> NoCompositor(std::string& lacked) {
  tried.push_back("no compositor");
  lacked = "no Wayland compositor";
  return nullptr;
}
// Leaves its reason unset, so the report has to fall back on the entry's name: "quiet" gives
// "quiet could not open".
std::unique_ptr<toolkit::DisplayBackend> Silent(std::string&) {
  tried.push_back("silent");
  return nullptr;
}

TEST(BackendChoice, TheFirstThatOpensWinsAndANoneSaysWhatEachLacked) {
  const toolkit::BackendChoice opens{"opens", Opens}, no_server{"x11", NoServer},
      no_compositor{"wayland", NoCompositor}, silent{"quiet", Silent};
  const struct {
    const char* name;
    std::vector<toolkit::BackendChoice> list;
    bool opened;
    std::vector<std::string> tried;
    std::string report;
  } cases[] = {
      {"the first opens; the rest are not tried", {opens, no_server}, true, {"opens"}, ""},
      {"the second opens after the first lacked", {no_compositor, opens, no_server}, true,
       {"no compositor", "opens"}, ""},
      {"none opens", {no_compositor, no_server}, false, {"no compositor", "no server"},
       "no Wayland compositor; cannot open the X display"},
      {"one that gives no reason is named", {no_server, silent}, false, {"no server", "silent"},
       "cannot open the X display; quiet could not open"},
      {"no backend at all", {}, false, {}, "this build has no display backend"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tried.clear();
    // Starts with stale text because a successful choice must also clear the report: the cases
    // that open a display expect "".
    std::string report = "left over from before";
    const std::unique_ptr<toolkit::DisplayBackend> display = toolkit::OpenFirstBackend(c.list, report);
    EXPECT_EQ(display != nullptr, c.opened);
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(report, c.report);
  }
}

}  // namespace
