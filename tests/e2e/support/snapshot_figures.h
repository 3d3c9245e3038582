#pragma once
// The figures the program computes, read from the snapshot tool: it runs the same main window
// on the headless display with the real system figures and prints the thirteen label
// captions, so a test can compare what the real window draws with what it should show.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/run_tool.h"
#include "e2e/support/temp_dir.h"

namespace e2e {

inline std::string SnapshotTool() { return std::string(ORVANE_BINARY_DIR) + "/tools/orvane-snapshot"; }

// lbl(0) .. lbl(12) after `ticks` status ticks; nothing when the tool fails.
inline std::optional<std::vector<std::string>> SnapshotCaptions(int ticks = 1) {
  TempDir dir;
  if (!dir.Ok()) return std::nullopt;
  const ToolResult r = RunTool(
      {SnapshotTool(), "--ticks", std::to_string(ticks), (dir.Path() / "window.png").string()});
  if (!r.Ok()) return std::nullopt;
  std::vector<std::string> captions;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) captions.push_back(line);
  if (captions.size() != 13) return std::nullopt;
  return captions;
}

struct Figure {
  long long value = 0;
  long long max = 0;
};

// "<lead>  <value>M/<max>M", as the three memory lines read.
inline std::optional<Figure> ParseMemoryLine(const std::string& caption) {
  const auto lead = caption.find("  ");
  if (lead == std::string::npos) return std::nullopt;
  Figure f;
  char m1 = 0, slash = 0, m2 = 0;
  std::istringstream in(caption.substr(lead + 2));
  if (!(in >> f.value >> m1 >> slash >> f.max >> m2) || m1 != 'M' || slash != '/' || m2 != 'M') {
    return std::nullopt;
  }
  return f;
}

}  // namespace e2e
