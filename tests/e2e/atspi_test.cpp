// The real program as a screen reader on Linux meets it: through at-spi2-core's bus and
// registry on a session bus of the test's own, read by a small AT-SPI client against the table
// every platform shares, its actions called, its events heard, its boxes checked at 1x and 2x;
// and the program without a session bus, with a bus that dies, and under a client that sends
// nonsense and floods of calls, running exactly as without any.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/support/atspi_client.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/proc_status.h"
#include "e2e/support/recording_opener.h"
#include "support/accessible_table.h"

namespace e2e {
namespace {

using testing_support::ExpectedNode;
using testing_support::MainWindowNodes;

std::uint32_t RoleOf(toolkit::AccessibleRole role) {
  switch (role) {
    case toolkit::AccessibleRole::Frame: return atspi::kRoleFrame;
    case toolkit::AccessibleRole::Label: return atspi::kRoleLabel;
    case toolkit::AccessibleRole::ProgressBar: return atspi::kRoleProgressBar;
    case toolkit::AccessibleRole::PushButton: return atspi::kRolePushButton;
    case toolkit::AccessibleRole::Link: return atspi::kRoleLink;
  }
  return 0;
}

// The AT-SPI states a table row's states stand for.
std::vector<unsigned> StatesOf(std::uint32_t states) {
  namespace s = toolkit::accessible_state;
  std::vector<unsigned> out;
  if (states & s::kVisible) out.push_back(atspi::kVisible);
  if (states & s::kShowing) out.push_back(atspi::kShowing);
  if (states & s::kEnabled) out.insert(out.end(), {atspi::kEnabled, atspi::kSensitive});
  if (states & s::kFocusable) out.push_back(atspi::kFocusable);
  if (states & s::kFocused) out.push_back(atspi::kFocused);
  if (states & s::kActive) out.push_back(atspi::kActive);
  return out;
}

// A private display, a session bus on it with accessibility brought up by a client, and the
// program started in that session.
struct Desktop {
  PrivateDisplay display;
  std::optional<SessionBus> session;
  std::optional<AtspiClient> client;
  RecordingOpener opener;
  OrvaneApp app;

  // A window at another scale than 1 is not waited for by its first frame (of 1x pixels), but
  // by the registry's listing it.
  testing::AssertionResult Start(std::vector<std::string> more_environment = {}, bool client_first = true,
                                 bool wait_for_frame = true) {
    if (!display.Ok()) return testing::AssertionFailure() << "cannot start a private Xvfb";
    session.emplace(display.Display());
    if (!session->Ok()) return testing::AssertionFailure() << "cannot start a session bus (dbus-daemon)";
    if (client_first && !BringUpAccessibility()) return testing::AssertionFailure() << "no accessibility bus";
    std::vector<std::string> env = session->ProgramEnvironment();
    env.insert(env.end(), more_environment.begin(), more_environment.end());
    return app.Start({.display = display.Display(),
                      .path_prefix = opener.Directory(),
                      .wait_for_frame = wait_for_frame,
                      .more_environment = env});
  }
  bool BringUpAccessibility() {
    client.emplace(*session);
    return client->Ok();
  }
  std::optional<AtspiRef> Application() { return client->WaitForApplication("Orvane内存整理器", 10s); }
};

// The row of the table and the node read for `what`.
const AtspiNode* NodeFor(const std::vector<AtspiNode>& rows, const std::string& what) {
  const auto& table = MainWindowNodes();
  for (std::size_t i = 0; i < table.size() && i < rows.size(); ++i)
    if (what == table[i].what) return &rows[i];
  return nullptr;
}

TEST(Atspi, TheWindowReadsAsTheTableWithItsBoxesOnTheScreenAtOneAndTwoTimes) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    Desktop d;
    ASSERT_TRUE(d.Start({"ORVANE_SCALE=" + std::to_string(scale)}, true, scale == 1));
    const auto app = d.Application();
    ASSERT_TRUE(app) << "the registry never listed the program";
    const auto window = d.app.Position();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->width, 381 * scale);
    const std::vector<AtspiNode> rows = d.client->ReadWindow(*app);
    const auto& table = MainWindowNodes();
    ASSERT_EQ(rows.size(), table.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const AtspiNode& n = rows[i];
      const ExpectedNode& row = table[i];
      SCOPED_TRACE(row.what);
      EXPECT_EQ(n.role, RoleOf(row.role));
      EXPECT_TRUE(testing_support::NameMatches(row, n.name)) << n.name;
      for (unsigned s : StatesOf(row.states)) EXPECT_TRUE(n.Has(s)) << "state " << s;
      for (unsigned s : StatesOf(row.absent_states)) EXPECT_FALSE(n.Has(s)) << "state " << s;
      if (row.action) {
        ASSERT_EQ(n.actions.size(), 1u);
        EXPECT_EQ(n.actions[0].first, row.action);
        EXPECT_EQ(n.actions[0].second,
                  row.access_key ? std::string("<Alt>") + char(std::tolower(row.access_key)) : std::string());
      } else {
        EXPECT_TRUE(n.actions.empty());
      }
      EXPECT_EQ(n.value.has_value(), row.has_value);
      if (n.value) {
        EXPECT_TRUE(*n.value >= 0 && *n.value <= 100) << *n.value;
      }
      EXPECT_EQ(n.x, window->x + row.bounds.x * scale);
      EXPECT_EQ(n.y, window->y + row.bounds.y * scale);
      EXPECT_EQ(n.width, row.bounds.w * scale);
      EXPECT_EQ(n.height, row.bounds.h * scale);
    }
  }
}

TEST(Atspi, EachActionDoesWhatAClickDoesAndItsChangesAreHeard) {
  Desktop d;
  ASSERT_TRUE(d.Start());
  const auto app = d.Application();
  ASSERT_TRUE(app);
  ASSERT_TRUE(d.client->Listen());
  std::vector<AtspiNode> rows = d.client->ReadWindow(*app);
  ASSERT_EQ(rows.size(), MainWindowNodes().size());

  // The release: its title and meter appear, the meter's value moves, the report follows.
  const std::string meter = NodeFor(rows, "pb(4)")->ref.path;
  const std::string report = NodeFor(rows, "lbl(4)")->ref.path;
  EXPECT_EQ(d.client->DoAction(NodeFor(rows, "cmd(1)")->ref, 0), std::optional<bool>(true));
  const bool heard = d.client->HearUntil(
      [&](const std::vector<AtspiEvent>& events) {
        const auto value_moves = std::count_if(events.begin(), events.end(), [&](const AtspiEvent& e) {
          return e.path == meter && e.member == "PropertyChange" && e.detail == "accessible-value";
        });
        const bool reported = std::any_of(events.begin(), events.end(), [&](const AtspiEvent& e) {
          return e.path == report && e.member == "PropertyChange" && e.detail == "accessible-name" &&
                 e.text.rfind("Successfully released ", 0) == 0;
        });
        return value_moves >= 2 && reported;
      },
      15s);
  EXPECT_TRUE(heard) << "the release's meter and report were not heard";
  const auto shown = [&](const std::string& path) {
    const auto& ev = d.client->Events();
    return std::any_of(ev.begin(), ev.end(), [&](const AtspiEvent& e) {
      return e.path == path && e.member == "StateChanged" && e.detail == "showing" && e.detail1 == 1;
    });
  };
  EXPECT_TRUE(shown(meter));
  EXPECT_TRUE(shown(NodeFor(rows, "lbl(8)")->ref.path));

  // A tick that changes a line says so, with the line's new text.
  d.client->ClearEvents();
  std::vector<std::string> lines;
  for (const char* what : {"lbl(0)", "lbl(1)", "lbl(2)", "lbl(3)"}) lines.push_back(NodeFor(rows, what)->ref.path);
  EXPECT_TRUE(d.client->HearUntil(
      [&](const std::vector<AtspiEvent>& events) {
        return std::any_of(events.begin(), events.end(), [&](const AtspiEvent& e) {
          return e.detail == "accessible-name" && std::find(lines.begin(), lines.end(), e.path) != lines.end() &&
                 !e.text.empty();
        });
      },
      15s))
      << "no tick was heard";

  // The links open what a click opens.
  for (const char* link : {"lbl(6)", "lbl(10)"}) EXPECT_EQ(d.client->DoAction(NodeFor(rows, link)->ref, 0), true);
  EXPECT_TRUE(PollUntil([&] { return d.opener.Recorded().size() >= 2; }, 10s, 50ms));
  const auto opened = d.opener.Recorded();
  EXPECT_NE(std::find(opened.begin(), opened.end(), std::string("mailto:") + build_texts::ContactEmail), opened.end());
  EXPECT_NE(std::find(opened.begin(), opened.end(), build_texts::HomepageUrl), opened.end());

  // A focus move (Tab) is heard on the button that takes it.
  d.client->ClearEvents();
  ASSERT_TRUE(d.app.Keys("Tab"));
  const std::string exit_button = NodeFor(rows, "cmd(0)")->ref.path;
  EXPECT_TRUE(d.client->HearUntil(
      [&](const std::vector<AtspiEvent>& events) {
        return std::any_of(events.begin(), events.end(), [&](const AtspiEvent& e) {
          return e.path == exit_button && e.member == "StateChanged" && e.detail == "focused" && e.detail1 == 1;
        });
      },
      10s));
  EXPECT_TRUE(d.client->Read(NodeFor(rows, "cmd(0)")->ref).Has(atspi::kFocused));

  // 退出程序(X)'s action ends the program, as Alt+X does.
  EXPECT_EQ(d.client->DoAction(NodeFor(rows, "cmd(0)")->ref, 0), true);
  EXPECT_TRUE(ExitedWith(d.app.WaitExit(10s), 0));
}

TEST(Atspi, TheCloseButtonsActionEndsTheProgram) {
  Desktop d;
  ASSERT_TRUE(d.Start());
  const auto app = d.Application();
  ASSERT_TRUE(app);
  const std::vector<AtspiNode> rows = d.client->ReadWindow(*app);
  ASSERT_EQ(rows.size(), MainWindowNodes().size());
  EXPECT_EQ(d.client->DoAction(NodeFor(rows, "the close button")->ref, 0), true);
  EXPECT_TRUE(ExitedWith(d.app.WaitExit(10s), 0));
}

TEST(Atspi, NoAccessibilityBusIsStartedForUsAndOneThatComesLaterIsFound) {
  Desktop d;
  ASSERT_TRUE(d.Start({}, /*client_first=*/false));
  // Two seconds of the program on a session without accessibility: org.a11y.Bus still has no
  // owner (the program asked only whether it had one), and the program started nothing.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(d.session->NameHasOwner("org.a11y.Bus"), std::optional<bool>(false));
  EXPECT_TRUE(ChildrenOf(d.app.Pid()).empty());
  // A screen reader comes: the bus starts, and the program joins it.
  ASSERT_TRUE(d.BringUpAccessibility());
  EXPECT_TRUE(d.Application()) << "the program did not follow the bus that appeared";
  ASSERT_TRUE(d.app.Keys("alt+x"));
  EXPECT_TRUE(ExitedWith(d.app.WaitExit(10s), 0));
}

}  // namespace
}  // namespace e2e
