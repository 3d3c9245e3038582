// The headless backend's screen reader: it reads the tree as a bridge would and records the
// changes it is told of while it listens, for tests to compare with what they expect.
#include "toolkit/backends/headless/headless_backend.h"

namespace toolkit {

void HeadlessBackend::AttachAccessibility(AccessibleTree* tree) {
  if (accessible_ && accessible_ != tree) accessible_->SetListener(nullptr);
  accessible_ = tree;
  if (accessible_) accessible_->SetListener(accessible_listening_ ? this : nullptr);
}

void HeadlessBackend::SetAccessibilityListening(bool on) {
  accessible_listening_ = on;
  if (accessible_) accessible_->SetListener(on ? this : nullptr);
}

std::vector<AccessibleNode> HeadlessBackend::AccessibleRows() const {
  return accessible_ ? accessible_->Snapshot() : std::vector<AccessibleNode>{};
}

}  // namespace toolkit
