/*
 * Tries display backends in order until one opens, gathering the reasons of those that fail.
 */
#include "toolkit/backend_choice.h"

namespace toolkit {

std::unique_ptr<DisplayBackend> OpenFirstBackend(std::span<const BackendChoice> choices, std::string& report) {
  report.clear();
  for (const BackendChoice& choice : choices) {
    std::string lacked;
    if (std::unique_ptr<DisplayBackend> backend = choice.open(lacked)) {
      // Earlier failures are forgotten on success, so a non-empty report means that null was
      // returned.
      report.clear();
      return backend;
    }
    if (lacked.empty()) lacked = std::string(choice.name) + " could not open";
    if (!report.empty()) report += "; ";
    report += lacked;
  }
  if (report.empty()) report = "this build has no display backend";
  return nullptr;
}

}  // namespace toolkit
