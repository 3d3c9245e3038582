// The main window as a screen reader finds it on the headless backend: the tree's rows against
// the table every platform shares, the events of a tick, a release and a focus move, each
// action doing what a click does, and silence while nobody listens.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/accessible_table.h"
#include "support/main_window.h"
#include "toolkit/application.h"
#include "toolkit/input.h"

namespace {

using testing_support::MainWindow;
using testing_support::MainWindowNode;
using testing_support::MainWindowNodes;
using testing_support::MiB;
using toolkit::AccessibleEvent;
using toolkit::AccessibleId;
using toolkit::AccessibleNode;
using Kind = toolkit::AccessibleEvent::Kind;
namespace state = toolkit::accessible_state;

// The window with a screen reader listening, and the id of each row of the table by its name.
struct Heard {
  MainWindow w;
  // Filled by Start(). The helpers below look names up with at(), so a name the table lacks, or a
  // call made before Start(), throws std::out_of_range instead of quietly testing node 0.
  std::map<std::string, AccessibleId> id;

  // Load script and listening flag are both set before the window is built, so its first sample
  // and first frame already run under them. Names and ids are then paired purely by position,
  // which holds only while the display lists its rows in the table's order.
  frmMain& Start(bool listening = true, std::vector<int> load = {25}) {
    w.system.ScriptLoad(std::move(load));
    w.h.display.SetAccessibilityListening(listening);
    frmMain& f = w.Start();
    const auto rows = w.h.display.AccessibleRows();
    const auto& table = MainWindowNodes();
    for (std::size_t i = 0; i < rows.size() && i < table.size(); ++i) id[table[i].what] = rows[i].id;
    // Whatever building and showing the window announced is dropped, so a test finds only the
    // events of its own steps.
    w.h.display.ClearAccessibleEvents();
    return f;
  }
  std::vector<AccessibleEvent> Events() const { return w.h.display.AccessibleEvents(); }
  // A failed Describe marks the test as failed but does not stop it; the caller then gets a
  // default node.
  AccessibleNode Node(const std::string& what) {
    AccessibleNode n;
    EXPECT_TRUE(w.h.app.Accessibility().Describe(id.at(what), n)) << what;
    return n;
  }
  int CountOf(const std::string& what, Kind kind) const {
    const auto events = Events();
    return int(std::count_if(events.begin(), events.end(),
                             [&](const AccessibleEvent& e) { return e.node == id.at(what) && e.kind == kind; }));
  }
  // An event that was not heard gives Events().size(), and a repeated one gives its first place.
  // Callers must therefore compare the result with the size before reading an order into it.
  std::size_t IndexOf(const AccessibleEvent& wanted) const {
    const auto events = Events();
    return std::size_t(std::find(events.begin(), events.end(), wanted) - events.begin());
  }
  // Asks for the row's first action. True means only that the request was queued; the action
  // itself runs in a later DoEvents().
  bool Request(const std::string& what) { return w.h.app.Accessibility().RequestAction(id.at(what), 0); }
};

TEST(AccessibleTree, TheWindowsRowsAreTheTablesFromTheFirstFrame) {
  Heard t;
  t.Start();
  const std::vector<AccessibleNode> rows = t.w.h.display.AccessibleRows();
  const auto& table = MainWindowNodes();
  // Fatal, because the loop indexes both lists with one counter and the ids in Heard were paired
  // by the same positions.
  ASSERT_EQ(rows.size(), table.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AccessibleNode& n = rows[i];
    const testing_support::ExpectedNode& row = table[i];
    SCOPED_TRACE(row.what);
    EXPECT_EQ(n.role, row.role);
    EXPECT_TRUE(testing_support::NameMatches(row, n.name)) << "name: " << n.name;
    // The table names the states that must be set and those that must be clear; a state in neither
    // mask is left unchecked.
    EXPECT_EQ(n.states & row.states, row.states) << "states " << n.states;
    EXPECT_EQ(n.states & row.absent_states, 0u) << "states " << n.states;
    EXPECT_EQ(n.bounds, row.bounds);
    EXPECT_EQ(n.window, t.w.form->Window());
    // The tree is flat: row 0 is the window itself with parent 0, and the other rows hang directly
    // from it.
    EXPECT_EQ(n.parent, i == 0 ? 0 : rows[0].id);
    if (row.action) {
      ASSERT_EQ(n.actions.size(), 1u);
      EXPECT_EQ(n.actions[0], (toolkit::AccessibleAction{row.action, row.access_key}));
    } else {
      EXPECT_TRUE(n.actions.empty());
    }
    // A negative value marks a node that has none, so 0 still counts as a meter reading.
    EXPECT_EQ(n.value >= 0, row.has_value);
  }
  EXPECT_EQ(t.w.h.app.Accessibility().Focused(), t.id.at("cmd(1)"));
}

TEST(AccessibleTree, MetersAreHeardAsTheShareOfTheirRangeTheyFill) {
  Heard t;
  t.Start();
  // 400 of 1024 MB, 1900 of 2047, 1500 of 2048: the whole per cent below each share.
  EXPECT_EQ(t.Node("pb(0)").value, 39);
  // 1900 / 2047 is 92.8 per cent, so this is the row that tells rounding down from rounding to
  // nearest, which would give 93.
  EXPECT_EQ(t.Node("pb(1)").value, 92);
  EXPECT_EQ(t.Node("pb(2)").value, 73);
  EXPECT_EQ(t.Node("pb(3)").value, 25);
  EXPECT_EQ(t.Node("lbl(0)").name, "物理内存  400M/1024M");
}

TEST(AccessibleTree, ATickTellsOfEachLineAndMeterThatChangedOnceAndOfNothingElse) {
  Heard t;
  // The 25 is used up while the window starts, leaving 60 for the tick. With two equal results
  // lbl(3) and pb(3) would have no change to tell.
  t.Start(true, {25, 60});
  // Physical memory and the processor move; virtual memory and the page file stay.
  t.w.system.memory_status.dwAvailPhys = 200 * MiB;
  t.w.h.Run(1000);
  const std::map<std::pair<std::string, Kind>, int> wanted = {
      {{"lbl(0)", Kind::NameChanged}, 1}, {{"pb(0)", Kind::ValueChanged}, 1},
      {{"lbl(3)", Kind::NameChanged}, 1}, {{"pb(3)", Kind::ValueChanged}, 1},
  };
  std::map<std::pair<std::string, Kind>, int> heard;
  for (const AccessibleEvent& e : t.Events())
    for (const auto& [what, id] : t.id)
      if (e.node == id) ++heard[{what, e.kind}];
  EXPECT_EQ(heard, wanted);
  // The map counts only nodes named in the table; the bare total also catches an event from a node
  // outside it.
  EXPECT_EQ(t.Events().size(), 4u);
}

TEST(AccessibleTree, NobodyListeningHearsNothingYetReadsTheSameTree) {
  Heard t;
  t.Start(/*listening=*/false);
  t.w.system.memory_status.dwAvailPhys = 200 * MiB;
  t.w.h.Run(1000);
  t.w.h.display.PressKey(toolkit::kKeyTab);
  t.w.h.app.DoEvents();
  // The tick and the Tab key both cause events when somebody listens. The two checks after this
  // one show that the changes did take place, so the silence comes from the listening flag.
  EXPECT_TRUE(t.Events().empty());
  EXPECT_EQ(t.Node("lbl(0)").name, "物理内存  200M/1024M");
  EXPECT_EQ(t.w.h.app.Accessibility().Focused(), t.id.at("cmd(0)"));
}

TEST(AccessibleTree, AFocusMoveIsTheOldNodeLosingItThenTheNewOneTakingIt) {
  Heard t;
  t.Start();
  t.w.h.display.PressKey(toolkit::kKeyTab);
  t.w.h.app.DoEvents();
  const std::vector<AccessibleEvent> focus_events = {
      {Kind::StateChanged, t.id.at("cmd(1)"), state::kFocused, false},
      {Kind::StateChanged, t.id.at("cmd(0)"), state::kFocused, true},
  };
  // Comparing the entire list fixes the order and also rules out a third event.
  EXPECT_EQ(t.Events(), focus_events);
  EXPECT_EQ(t.w.h.app.Accessibility().Focused(), t.id.at("cmd(0)"));
  EXPECT_TRUE(t.Node("cmd(0)").states & state::kFocused);
  EXPECT_FALSE(t.Node("cmd(1)").states & state::kFocused);
}

TEST(AccessibleTree, AReleaseShowsItsTitleAndMeterMovesItAndAnnouncesItsReport) {
  Heard t;
  t.Start();
  // The hook runs at each memory status read, including those before the release. Waiting for the
  // first block request keeps 400M as the starting figure, so the report comes to 500 - 400 =
  // 100M.
  t.w.system.on_memory_status = [&t] {
    // The gain the next tick reports.
    if (t.w.system.block_requests > 0) t.w.system.memory_status.dwAvailPhys = 500 * MiB;
  };
  ASSERT_TRUE(t.Request("cmd(1)"));
  EXPECT_EQ(t.w.system.block_requests, 0u) << "the action ran inside the request";
  t.w.h.app.DoEvents();
  ASSERT_GT(t.w.system.block_requests, 0u);

  const auto on = [&](const char* what, std::uint32_t s, bool v) {
    return AccessibleEvent{Kind::StateChanged, t.id.at(what), s, v};
  };
  const std::size_t title_shown = t.IndexOf(on("lbl(8)", state::kShowing, true));
  const std::size_t meter_shown = t.IndexOf(on("pb(4)", state::kShowing, true));
  const std::size_t meter_hidden = t.IndexOf(on("pb(4)", state::kShowing, false));
  ASSERT_LT(title_shown, t.Events().size());
  // As a missing event has the index Events().size(), shown < hidden < size proves that both were
  // heard, and in that order.
  ASSERT_LT(meter_shown, meter_hidden);
  ASSERT_LT(meter_hidden, t.Events().size());
  EXPECT_LT(t.IndexOf(on("lbl(8)", state::kShowing, false)), t.Events().size());
  // The meter's value moves in between, once per per cent at most: 592 blocks, 1184 writes.
  const auto events = t.Events();
  int values = 0;
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i].node == t.id.at("pb(4)") && events[i].kind == Kind::ValueChanged) {
      ++values;
      EXPECT_GT(i, meter_shown);
      EXPECT_LT(i, meter_hidden);
    }
  EXPECT_GE(values, 90);
  // The whole numbers from 0 to 100 make 101 values. The 1184 writes are nearly 12 to each per
  // cent, so announcing every write would go far past this bound.
  EXPECT_LE(values, 101);
  // The meter is hidden again by now, yet its node still answers with the last value.
  EXPECT_EQ(t.Node("pb(4)").value, 100);

  // The next tick's report: the line appears and its text is said after it did.
  t.w.h.display.ClearAccessibleEvents();
  t.w.h.Run(1000);
  const std::size_t report_shown = t.IndexOf(on("lbl(4)", state::kShowing, true));
  ASSERT_LT(report_shown, t.Events().size());
  const auto after = t.Events();
  // The search starts at report_shown, so a name change heard only while the line was still hidden
  // does not count. The assertion above also keeps this starting point inside the list.
  EXPECT_TRUE(std::any_of(after.begin() + std::ptrdiff_t(report_shown), after.end(), [&](const AccessibleEvent& e) {
    return e.node == t.id.at("lbl(4)") && e.kind == Kind::NameChanged;
  }));
  EXPECT_EQ(t.Node("lbl(4)").name, "Successfully released 100M memory");
  EXPECT_TRUE(t.Node("lbl(4)").states & state::kShowing);
}

TEST(AccessibleTree, EachActionDoesWhatAClickDoesAndOnlyFromTheLoop) {
  struct Case {
    const char* what;
    bool ends;                 // the program ends
    const char* shell_target;  // what the shell is asked to open; null for none
    bool browser;              // a browser window is created
  };
  const Case cases[] = {
      {"cmd(0)", true, nullptr, false},
      {"the close button", true, nullptr, false},
      {"lbl(6)", false, "mailto:mail@example.com", false},
      {"lbl(10)", false, build_texts::HomepageUrl, false},
      {"lbl(7)", false, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window for each case: two of them end the program, and the counts of shell calls and
    // browsers below rely on starting from empty.
    Heard t;
    t.Start();
    ASSERT_TRUE(t.Request(c.what));
    // Checked before the loop runs: an action carried out inside the request would already show
    // here.
    EXPECT_TRUE(t.w.system.shell_calls.empty());
    EXPECT_TRUE(t.w.system.browsers.empty());
    if (c.ends) {
      // The end of the program arrives as an exception through DoEvents(), after which this window
      // is not used again.
      EXPECT_THROW(t.w.h.app.DoEvents(), toolkit::EndProgram);
      continue;
    }
    t.w.h.app.DoEvents();
    if (c.shell_target) {
      ASSERT_EQ(t.w.system.shell_calls.size(), 1u);
      EXPECT_EQ(t.w.system.shell_calls[0].file, c.shell_target);
    } else {
      EXPECT_TRUE(t.w.system.shell_calls.empty());
    }
    EXPECT_EQ(t.w.system.browsers.size(), c.browser ? 1u : 0u);
  }
}

TEST(AccessibleTree, RequestsForNoActionOrBeyondTheQueuesRoomAreRefused) {
  Heard t;
  t.Start();
  auto& tree = t.w.h.app.Accessibility();
  EXPECT_FALSE(tree.RequestAction(t.id.at("lbl(0)"), 0)) << "a label has no action";
  // lbl(6) has a single action, index 0, so 1 and -1 are the nearest indexes on either side of the
  // valid range.
  EXPECT_FALSE(tree.RequestAction(t.id.at("lbl(6)"), 1));
  EXPECT_FALSE(tree.RequestAction(t.id.at("lbl(6)"), -1));
  EXPECT_FALSE(tree.RequestAction(0, 0));
  EXPECT_FALSE(tree.RequestAction(0xFFFFFFF0u, 0));
  // Fills the queue exactly to its limit. The refused requests above must not have taken any room,
  // or the last of these would fail.
  for (std::size_t i = 0; i < toolkit::AccessibleTree::kMostRequestsWaiting; ++i)
    EXPECT_TRUE(tree.RequestAction(t.id.at("lbl(6)"), 0));
  EXPECT_FALSE(tree.RequestAction(t.id.at("lbl(6)"), 0));
  t.w.h.app.DoEvents();
  // Equal requests are not merged: each accepted one opens the link once, and the refused one adds
  // nothing.
  EXPECT_EQ(t.w.system.shell_calls.size(), toolkit::AccessibleTree::kMostRequestsWaiting);
  EXPECT_TRUE(tree.RequestAction(t.id.at("lbl(6)"), 0)) << "the queue has room again";
}

TEST(AccessibleTree, AControlThatGoesLeavesTheTreeAndItsRequestUndone) {
  testing_support::HeadlessApp h;
  h.display.SetAccessibilityListening(true);
  toolkit::Form form;
  form.SetClientSize(1500, 1500);
  auto& link = form.Controls().Add<toolkit::Label>("link");
  link.SetAccessibleRole(toolkit::AccessibleRole::Link);
  int clicks = 0;
  link.Click.Connect([&] { ++clicks; });
  const AccessibleId id = link.AccessibleIdentity();
  auto& tree = h.app.Accessibility();
  ASSERT_EQ(tree.Children(form.AccessibleIdentity()), std::vector<AccessibleId>{id});
  ASSERT_TRUE(tree.RequestAction(id, 0));
  h.app.DoEvents();
  EXPECT_EQ(clicks, 1);

  // Controls live as long as their form: a second form's go with it, requests and all.
  AccessibleId second_form = 0, second_link = 0;
  {
    toolkit::Form other;
    auto& l = other.Controls().Add<toolkit::Label>("l");
    // No Click handler is connected here; the Link role alone is enough for the request below to
    // be accepted.
    l.SetAccessibleRole(toolkit::AccessibleRole::Link);
    // The ids are copied out because the form and its label no longer exist when they are looked
    // up.
    second_form = other.AccessibleIdentity();
    second_link = l.AccessibleIdentity();
    // Still waiting when the closing brace destroys the form, so the loop meets a request whose
    // target is gone.
    ASSERT_TRUE(tree.RequestAction(second_link, 0));
  }
  AccessibleNode n;
  EXPECT_FALSE(tree.Describe(second_form, n));
  EXPECT_FALSE(tree.Describe(second_link, n));
  EXPECT_EQ(tree.Frames(), std::vector<AccessibleId>{form.AccessibleIdentity()});
  h.app.DoEvents();  // the gone link's request finds nothing to run
  // Still 1: the leftover request was not passed on to the first form's link either.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
