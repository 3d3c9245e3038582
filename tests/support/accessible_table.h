#pragma once
// What a screen reader must find in the main window, one row per node in the tree's order:
// the frame, then its controls as they were placed. Every platform's test reads its tree (the
// headless recording, AT-SPI, MSAA) against this one table.
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "app/build_texts.h"
#include "toolkit/accessible.h"
#include "toolkit/geometry.h"

namespace testing_support {

struct ExpectedNode {
  const char* what;  // the control, for messages
  toolkit::AccessibleRole role;
  // The name exactly, or, for the lines whose figures change, a pattern (ECMAScript) that the
  // whole name matches.
  std::string name;
  bool name_is_pattern;
  std::uint32_t states;         // accessible_state bits the node has
  std::uint32_t absent_states;  // and those it has not
  const char* action;           // its one action, or null for none
  char access_key;              // with Alt; 0 for none
  bool has_value;               // a progress bar's per-cent value
  toolkit::PixelRect bounds;    // in window pixels at 1x
};

inline bool NameMatches(const ExpectedNode& row, const std::string& name) {
  return row.name_is_pattern ? std::regex_match(name, std::regex(row.name)) : name == row.name;
}

// The window as it opens: the release's title, meter and report hidden, 立即整理(C) focused.
inline const std::vector<ExpectedNode>& MainWindowNodes() {
  using toolkit::AccessibleRole;
  using namespace toolkit::accessible_state;
  constexpr std::uint32_t kShown = kVisible | kShowing | kEnabled;
  constexpr std::uint32_t kHidden = kVisible | kShowing;
  const auto label = [](const char* what, std::string name, bool pattern, toolkit::PixelRect b,
                        bool shown = true) {
    return ExpectedNode{what, AccessibleRole::Label, std::move(name), pattern, shown ? kShown : kEnabled,
                        shown ? 0u : kHidden, nullptr, 0, false, b};
  };
  const auto meter = [](const char* what, toolkit::PixelRect b, bool shown = true) {
    return ExpectedNode{what, AccessibleRole::ProgressBar, "", false, shown ? kShown : kEnabled,
                        shown ? 0u : kHidden, nullptr, 0, true, b};
  };
  const auto link = [](const char* what, std::string name, toolkit::PixelRect b) {
    return ExpectedNode{what, AccessibleRole::Link, std::move(name), false, kShown, 0, "jump", 0, false, b};
  };
  static const std::vector<ExpectedNode> rows = {
      {"the window", AccessibleRole::Frame, "Orvane内存整理器", false, kShown | kActive, 0, nullptr, 0, false,
       {0, 0, 381, 297}},
      label("lbl(0)", "物理内存  [0-9]+M/[0-9]+M", true, {48, 56, 185, 17}),
      {"cmd(1)", AccessibleRole::PushButton, "立即整理(C)", false, kShown | kFocusable | kFocused, 0, "click", 'C',
       false, {256, 64, 81, 25}},
      meter("pb(0)", {48, 72, 185, 14}),
      label("lbl(1)", "虚拟内存  [0-9]+M/[0-9]+M", true, {48, 88, 186, 17}),
      {"cmd(0)", AccessibleRole::PushButton, "退出程序(X)", false, kShown | kFocusable, kFocused, "click", 'X',
       false, {256, 104, 81, 25}},
      meter("pb(1)", {48, 104, 185, 14}),
      label("lbl(2)", "页面文件  [0-9]+M/[0-9]+M", true, {48, 120, 185, 17}),
      meter("pb(2)", {48, 136, 185, 14}),
      label("lbl(3)", "CPU Usage  [0-9]+%", true, {48, 152, 185, 17}),
      meter("pb(3)", {48, 168, 185, 14}),
      label("lbl(8)", "调整进度", false, {48, 184, 185, 17}, false),
      meter("pb(4)", {48, 200, 185, 14}, false),
      label("lbl(4)", "Successfully released memory", false, {48, 200, 241, 17}, false),
      label("lbl(5)", "提示", false, {56, 222, 41, 17}),
      link("lbl(7)", ">>点这里资助本软件", {56, 240, 129, 17}),
      label("lbl(12)", build_texts::ContactLine, false, {200, 240, 137, 17}),
      label("lbl(9)", "主页:", false, {56, 256, 33, 17}),
      link("lbl(10)", build_texts::HomepageUrl, {88, 256, 129, 17}),
      label("lbl(11)", "主页:", false, {224, 256, 33, 17}),
      link("lbl(6)", build_texts::ContactEmail, {256, 256, 97, 17}),
      {"the close button", AccessibleRole::PushButton, "关闭", false, kShown, kFocusable, "click", 0, false,
       {331, 2, 42, 15}},
  };
  return rows;
}

// The row of a control by its `what`; null when there is none.
inline const ExpectedNode* MainWindowNode(const std::string& what) {
  for (const ExpectedNode& row : MainWindowNodes())
    if (what == row.what) return &row;
  return nullptr;
}

}  // namespace testing_support
