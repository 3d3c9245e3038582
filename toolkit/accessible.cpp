/*
 * Keeps the live accessible objects in a list sorted by id and answers reads by asking each object
 * to describe itself at that moment. Objects join the current tree in their constructor and leave
 * it in their destructor, so the tree must exist before them. Actions travel the other way:
 * RequestAction checks and queues one, and RunRequestedActions, called from Application::DoEvents,
 * looks the node up again and runs it.
 */
#include "toolkit/accessible.h"

#include <algorithm>

namespace toolkit {
namespace {
AccessibleTree* g_tree = nullptr;
}  // namespace

AccessibleTree::AccessibleTree() { g_tree = this; }

AccessibleTree::~AccessibleTree() {
  // Objects outliving the tree (a test's stray control) stop telling it of their changes.
  for (Entry& e : objects_) e.object->tree_ = nullptr;
  // A newer tree may have taken over as current; it must stay so when an older one goes.
  if (g_tree == this) g_tree = nullptr;
}

AccessibleTree* AccessibleTree::Current() { return g_tree; }

AccessibleId AccessibleTree::Add(AccessibleObject* object) {
  // Ids only grow, so appending keeps the list sorted, as the binary searches in Remove and Find
  // need. The first id is 1, leaving 0 for no node.
  objects_.push_back({++last_id_, object});
  return last_id_;
}

void AccessibleTree::Remove(AccessibleId id) {
  const auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                                   [](const Entry& e, AccessibleId v) { return e.id < v; });
  if (it != objects_.end() && it->id == id) objects_.erase(it);
}

AccessibleObject* AccessibleTree::Find(AccessibleId id) const {
  const auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                                   [](const Entry& e, AccessibleId v) { return e.id < v; });
  return it != objects_.end() && it->id == id ? it->object : nullptr;
}

std::vector<AccessibleId> AccessibleTree::Frames() const {
  std::vector<AccessibleId> out;
  // Filled only to learn whether the object is a node; its contents are not used.
  AccessibleNode scratch;
  for (const Entry& e : objects_)
    if (!e.object->AccessibleParent() && e.object->DescribeWithOverrides(scratch)) out.push_back(e.id);
  return out;
}

std::vector<AccessibleId> AccessibleTree::Children(AccessibleId id) const {
  std::vector<AccessibleId> out;
  const AccessibleObject* o = Find(id);
  if (!o) return out;
  AccessibleNode scratch;
  for (const AccessibleObject* c : o->AccessibleChildren())
    if (c->tree_ == this && c->DescribeWithOverrides(scratch)) out.push_back(c->accessible_id_);
  return out;
}

bool AccessibleTree::Describe(AccessibleId id, AccessibleNode& out) const {
  const AccessibleObject* o = Find(id);
  if (!o) return false;
  // Callers reuse one node for several calls, so fields the object leaves alone must not keep old
  // values.
  out = AccessibleNode{};
  if (!o->DescribeWithOverrides(out)) return false;
  out.id = id;
  const AccessibleObject* p = o->AccessibleParent();
  out.parent = p && p->tree_ == this ? p->accessible_id_ : 0;
  return true;
}

std::vector<AccessibleNode> AccessibleTree::Snapshot() const {
  std::vector<AccessibleNode> out;
  AccessibleNode n;
  for (AccessibleId f : Frames()) {
    if (Describe(f, n)) out.push_back(n);
    for (AccessibleId c : Children(f))
      if (Describe(c, n)) out.push_back(n);
  }
  return out;
}

AccessibleId AccessibleTree::Focused() const {
  AccessibleNode n;
  for (const Entry& e : objects_)
    if (e.object->DescribeWithOverrides(n) && (n.states & accessible_state::kFocused)) return e.id;
  return 0;
}

bool AccessibleTree::RequestAction(AccessibleId id, int index) {
  AccessibleNode n;
  // The negative test comes before the cast, which would turn -1 into a huge index. With one
  // action, index 0 passes and 1 is refused.
  if (index < 0 || !Describe(id, n) || std::size_t(index) >= n.actions.size()) return false;
  if (requests_.size() >= kMostRequestsWaiting) return false;
  requests_.push_back({id, index});
  return true;
}

bool AccessibleTree::RunRequestedActions() {
  if (requests_.empty()) return false;
  // Taken off the queue first: an action may pump events (and so come back here) or end the
  // program, and what it left queued must neither run twice nor outlive it.
  std::vector<Request> due;
  due.swap(requests_);
  for (std::size_t i = 0; i < due.size(); ++i) {
    // An earlier action may have destroyed this node.
    AccessibleObject* o = Find(due[i].id);
    if (!o) continue;
    try {
      // If the second of three requests throws, i is 1 and only the third goes back on the queue.
      o->DoAccessibleAction(due[i].index);
    } catch (...) {
      // The requests after it are given back in their order, ahead of any made meanwhile.
      requests_.insert(requests_.begin(), due.begin() + std::ptrdiff_t(i) + 1, due.end());
      throw;
    }
  }
  return true;
}

AccessibleObject::AccessibleObject() : tree_(AccessibleTree::Current()) {
  // Only the pointer is stored: the derived part is not built yet, so the object cannot be
  // described here.
  if (tree_) accessible_id_ = tree_->Add(this);
}

AccessibleObject::~AccessibleObject() {
  if (tree_) tree_->Remove(accessible_id_);
}

void AccessibleObject::SetAccessibleRole(AccessibleRole role) {
  role_set_ = true;
  role_ = role;
}

void AccessibleObject::SetAccessibleName(std::string name) {
  // Set before the comparison, so an empty name given first still overrides the object's own,
  // though no event is sent.
  name_set_ = true;
  if (name == name_) return;
  name_ = std::move(name);
  NotifyAccessible(AccessibleEvent::Kind::NameChanged);
}

bool AccessibleObject::DescribeWithOverrides(AccessibleNode& out) const {
  if (!DescribeAccessible(out)) return false;
  if (role_set_) out.role = role_;
  if (name_set_) out.name = name_;
  return true;
}

}  // namespace toolkit
