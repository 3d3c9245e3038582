// orvane.exe under Wine as a screen reader reads it through MSAA, from another process: the
// MSAA client (windows/msaa_client.cpp, built with the Windows tests) finds every node of the
// table the headless and AT-SPI tests read, with its role, name, states, value, default action,
// shortcut and place on the screen at 1x and 2x; its default actions do what a click does; and
// the WinEvents of a release, a tick and a focus move reach it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/build_texts.h"
#include "e2e/support/memory_ballast.h"
#include "e2e/support/temp_dir.h"
#include "support/accessible_table.h"
#include "wine/wine_app.h"

namespace wine {
namespace {

using testing_support::ExpectedNode;
using testing_support::MainWindowNodes;
namespace state = toolkit::accessible_state;

// What the client writes: one record a line, its fields separated by tabs.
using Record = std::vector<std::string>;

std::vector<Record> ReadRecords(const std::string& path) {
  std::ifstream in(path);
  std::vector<Record> out;
  for (std::string line; std::getline(in, line);) {
    Record r;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      r.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    out.push_back(std::move(r));
  }
  return out;
}

// The MSAA client run under Wine beside the program, its records written to a file (Wine's
// server would hold a pipe open).
class Client {
 public:
  bool Start(const std::vector<std::string>& arguments) {
    if (!dir_.Ok()) return false;
    out_ = (dir_.Path() / "records").string();
    const int fd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    e2e::SpawnOptions spawn;
    spawn.environment = WineEnvironment(Display());
    spawn.quiet = true;
    spawn.stdout_fd = fd;
    std::vector<std::string> argv{"wine", ORVANE_MSAA_CLIENT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    child_ = e2e::ChildProcess::Spawn(argv, spawn);
    ::close(fd);
    return child_.Started();
  }
  // Runs it to its end; its exit status.
  std::optional<int> Run(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout = 60s) {
    if (!Start(arguments)) return std::nullopt;
    return Wait(timeout);
  }
  std::optional<int> Wait(std::chrono::milliseconds timeout) { return child_.WaitExit(timeout); }
  std::vector<Record> Records() const { return ReadRecords(out_); }
  // Waits until a record of `kind` has been written.
  bool WaitFor(const std::string& kind, std::chrono::milliseconds timeout) {
    return e2e::PollUntil(
        [&] {
          for (const Record& r : Records())
            if (r[0] == kind) return true;
          return !child_.Running();
        },
        timeout, 20ms) &&
           child_.Running();
  }
  std::vector<Record> Of(const std::string& kind) const {
    std::vector<Record> out;
    for (const Record& r : Records())
      if (r[0] == kind) out.push_back(r);
    return out;
  }
  std::string Output() const {
    std::ostringstream all;
    for (const Record& r : Records()) {
      for (std::size_t i = 0; i < r.size(); ++i) all << (i ? " | " : "") << r[i];
      all << "\n";
    }
    return all.str();
  }

 private:
  e2e::TempDir dir_;
  std::string out_;
  e2e::ChildProcess child_;
};

// MSAA's numbers for what the table says.
constexpr long kStateFocused = 0x4, kStateInvisible = 0x8000, kStateFocusable = 0x100000, kStateLinked = 0x400000;

long MsaaRole(toolkit::AccessibleRole role) {
  switch (role) {
    case toolkit::AccessibleRole::Frame: return 0x0a;  // the client area; the system's window object is above
    case toolkit::AccessibleRole::Label: return 0x29;
    case toolkit::AccessibleRole::ProgressBar: return 0x30;
    case toolkit::AccessibleRole::PushButton: return 0x2b;
    case toolkit::AccessibleRole::Link: return 0x1e;
  }
  return -1;
}

std::string MsaaAction(const char* action) {
  if (action == nullptr) return "";
  return std::string(action) == "click" ? "Press" : std::string(action) == "jump" ? "Jump" : action;
}

// The client's child id of a row of the table: the frame is the object itself (0), its
// controls 1 to N in the table's order.
std::string ChildOf(const std::string& what) {
  const auto& rows = MainWindowNodes();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (what == rows[i].what) return std::to_string(i);
  ADD_FAILURE() << "no row " << what;
  return "-1";
}

long Hex(const std::string& s) { return std::stol(s, nullptr, 16); }

// Each row's state bits in MSAA's terms: those it must have, those it must not.
void ExpectStates(const ExpectedNode& row, long msaa) {
  auto expect = [&](std::uint32_t ours, long theirs, bool inverted) {
    if (row.states & ours) {
      EXPECT_EQ(msaa & theirs, inverted ? 0 : theirs) << "state " << std::hex << msaa;
    }
    if (row.absent_states & ours) {
      EXPECT_EQ(msaa & theirs, inverted ? theirs : 0) << "state " << std::hex << msaa;
    }
  };
  expect(state::kShowing, kStateInvisible, true);
  expect(state::kFocusable, kStateFocusable, false);
  expect(state::kFocused, kStateFocused, false);
  EXPECT_EQ(msaa & kStateLinked, row.role == toolkit::AccessibleRole::Link ? kStateLinked : 0);
}

TEST(WineAccessibility, AScreenReaderReadsTheTableAtOneAndTwoTimes) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    WineApp app;
    ASSERT_TRUE(app.Start(scale, {}, {}, {"ORVANE_SCALE=" + std::to_string(scale)}));
    const auto at = app.Position();
    ASSERT_TRUE(at);
    Client client;
    const auto status = client.Run({"tree"});
    ASSERT_TRUE(e2e::ExitedWith(status, 0)) << e2e::DescribeStatus(status) << "\n" << client.Output();

    const auto& table = MainWindowNodes();
    const std::vector<Record> nodes = client.Of("node");
    ASSERT_EQ(nodes.size(), table.size()) << client.Output();
    for (std::size_t i = 0; i < table.size(); ++i) {
      const ExpectedNode& row = table[i];
      const Record& n = nodes[i];
      SCOPED_TRACE(row.what);
      ASSERT_EQ(n.size(), 12u);
      EXPECT_EQ(n[1], std::to_string(i));
      EXPECT_EQ(Hex(n[2]), MsaaRole(row.role));
      ExpectStates(row, Hex(n[3]));
      const toolkit::PixelRect& b = row.bounds;
      EXPECT_EQ(std::stoi(n[4]), at->x + b.x * scale);
      EXPECT_EQ(std::stoi(n[5]), at->y + b.y * scale);
      EXPECT_EQ(std::stoi(n[6]), b.w * scale);
      EXPECT_EQ(std::stoi(n[7]), b.h * scale);
      EXPECT_TRUE(testing_support::NameMatches(row, n[8])) << "name: " << n[8];
      if (row.has_value) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(n[9], m, std::regex("([0-9]+)%"))) << "value: " << n[9];
        EXPECT_LE(std::stoi(m[1]), 100);
      } else {
        EXPECT_EQ(n[9], "");
      }
      EXPECT_EQ(n[10], MsaaAction(row.action));
      EXPECT_EQ(n[11], row.access_key ? std::string("Alt+") + row.access_key : "");
    }
    EXPECT_EQ(client.Of("parent").at(0).at(1), "yes");
    EXPECT_EQ(client.Of("focus").at(0).at(1), ChildOf("cmd(1)"));
  }
}

// A release asked for through 立即整理(C)'s default action runs as a click's: its title and meter
// show, the meter's value moves, and its report line is announced when it appears.
TEST(WineAccessibility, TheReleaseButtonsActionIsHeardFromItsTitleToItsReport) {
  WineApp app;
  ASSERT_TRUE(app.Start());
  Client client;
  ASSERT_TRUE(client.Start({"listen", "90000", "act", ChildOf("cmd(1)"), "until", "name", ChildOf("lbl(4)")}));
  const auto status = client.Wait(120s);
  ASSERT_TRUE(e2e::ExitedWith(status, 0)) << e2e::DescribeStatus(status) << "\n" << client.Output();
  const std::vector<Record> records = client.Records();
  ASSERT_EQ(client.Of("act").size(), 1u);
  EXPECT_EQ(client.Of("act")[0][2], "0");  // S_OK

  // The first record of `event` on the row, shown when `shown`.
  auto first = [&](const std::string& event, const std::string& what, bool shown = false) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Record& r = records[i];
      if (r[0] == "event" && r[1] == event && r[2] == ChildOf(what) && (!shown || !(Hex(r[5]) & kStateInvisible)))
        return i;
    }
    return records.size();
  };
  const std::size_t title = first("show", "lbl(8)"), meter = first("show", "pb(4)"), moved = first("value", "pb(4)"),
                    report = first("name", "lbl(4)", true);
  ASSERT_LT(report, records.size()) << "the report was never announced\n" << client.Output();
  EXPECT_LT(title, report) << client.Output();
  EXPECT_LT(meter, report) << client.Output();
  EXPECT_LT(moved, report) << "the progress meter's value never moved\n" << client.Output();
  EXPECT_EQ(records[title].at(3), "调整进度");
  EXPECT_TRUE(std::regex_match(records[report].at(3), std::regex("Successfully released [0-9]+M memory")))
      << records[report].at(3);
  EXPECT_TRUE(app.Process().Running());
}

TEST(WineAccessibility, TheLinksActionOpensItsPageAndTheExitButtonsEndTheProgram) {
  {
    SCOPED_TRACE("the homepage link");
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
    Client client;
    ASSERT_TRUE(e2e::ExitedWith(client.Run({"act", ChildOf("lbl(10)")}), 0)) << client.Output();
    auto opened = [&] {
      std::ifstream in(record);
      std::stringstream all;
      all << in.rdbuf();
      return all.str();
    };
    EXPECT_TRUE(e2e::PollUntil([&] { return opened().find(build_texts::HomepageUrl) != std::string::npos; }, 20s,
                               100ms))
        << "the opener was given: " << opened();
    EXPECT_TRUE(app.Process().Running());
  }
  for (const char* what : {"cmd(0)", "the close button"}) {
    SCOPED_TRACE(what);
    WineApp app;
    ASSERT_TRUE(app.Start());
    Client client;
    ASSERT_TRUE(e2e::ExitedWith(client.Run({"act", ChildOf(what)}), 0)) << client.Output();
    const auto status = app.Process().WaitExit(20s);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << e2e::DescribeStatus(status);
  }
}

// With a screen reader listening, the tick's new figures and a Tab's focus move are events.
TEST(WineAccessibility, ATickAndAFocusMoveAreHeard) {
  WineApp app;
  ASSERT_TRUE(app.Start());
  Client client;
  ASSERT_TRUE(client.Start({"listen", "20000", "until", "focus", ChildOf("cmd(0)")}));
  ASSERT_TRUE(client.WaitFor("hooked", 30s)) << client.Output();
  // The next tick shows the memory this test takes from the system.
  const long available = e2e::AvailableMegabytes();
  e2e::MemoryBallast ballast(available > 2048 ? 256 : 32);
  ASSERT_TRUE(e2e::PollUntil(
      [&] {
        for (const Record& r : client.Of("event"))
          if (r[1] == "name" && r[2] == ChildOf("lbl(0)")) return true;
        return false;
      },
      5s, 20ms))
      << "no name change of the physical memory line\n" << client.Output();
  ASSERT_TRUE(app.MoveTo(e2e::layout::kBareX, e2e::layout::kBareY) && app.X().Key("Tab"));
  const auto status = client.Wait(30s);
  ASSERT_TRUE(e2e::ExitedWith(status, 0)) << e2e::DescribeStatus(status) << "\n" << client.Output();
  const std::vector<Record> events = client.Of("event");
  const auto focus = std::find_if(events.begin(), events.end(),
                                  [](const Record& r) { return r[1] == "focus" && r[2] == ChildOf("cmd(0)"); });
  ASSERT_NE(focus, events.end()) << client.Output();
  EXPECT_EQ((*focus)[3], "退出程序(X)");
  EXPECT_EQ(Hex((*focus)[5]) & kStateFocused, kStateFocused);
  // The button that had it was told of its loss first.
  const auto lost = std::find_if(events.begin(), events.end(),
                                 [](const Record& r) { return r[1] == "state" && r[2] == ChildOf("cmd(1)"); });
  EXPECT_LT(lost, focus) << client.Output();
}

}  // namespace
}  // namespace wine
