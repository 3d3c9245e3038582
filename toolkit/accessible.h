#pragma once
// The accessible model: every part of a window a screen reader presents, as one tree of nodes
// the toolkit keeps and the controls feed. A backend bridges it to its platform's protocol
// (AT-SPI on X11, MSAA on Windows; the headless backend records it for tests):
//
// - it reads the tree on demand (Frames, Children, Describe): nothing is copied or cached for
//   it, a node is described from its control at the moment it is asked for;
// - it is told of changes only while it has said that someone listens (SetListener); with no
//   listener a change costs the control one test of a pointer;
// - it never runs a control's action inside its own dispatch: RequestAction queues the action
//   and the program's loop runs it at its next turn, where a click would run (the bridge's
//   protocol code may not be re-entered, and actions such as the release pump events).
//
// The tree has two levels: the application's frames (one per form), each holding the nodes of
// its controls in the order they were placed. Decorations (images, the frame skin, timers) have
// no node. A hidden control keeps its node, without the Visible and Showing states.
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/geometry.h"

namespace toolkit {

// Stable for the life of its control or form and never reused; 0 is no node.
using AccessibleId = std::uint32_t;

enum class AccessibleRole : std::uint8_t {
  Frame,        // a top-level window; its name is the window's caption
  Label,        // one line of text; its name is the text as drawn
  ProgressBar,  // a meter; its value is the fill
  PushButton,   // its name is the caption as drawn, without the "&" marking the access key
  Link,         // a line of text that opens something; its name is the text as drawn
};

// Node states, as bits.
namespace accessible_state {
enum : std::uint32_t {
  kVisible = 1u << 0,    // the control is set visible
  kShowing = 1u << 1,    // visible and its window is on the screen
  kEnabled = 1u << 2,    // takes input (every control of ours does)
  kFocusable = 1u << 3,  // can take the keyboard focus (Tab, Alt + access key)
  kFocused = 1u << 4,    // holds the keyboard focus
  kActive = 1u << 5,     // a frame whose window is shown
};
}  // namespace accessible_state

struct AccessibleAction {
  std::string name;     // what it does, as the AT-SPI action names say it: "click", "jump"
  char access_key = 0;  // the letter that does it with Alt held ('C' for Alt+C); 0 for none
  friend bool operator==(const AccessibleAction&, const AccessibleAction&) = default;
};

// One node as it is at the moment it is described.
struct AccessibleNode {
  AccessibleId id = 0;
  AccessibleId parent = 0;  // 0 for a frame
  AccessibleRole role = AccessibleRole::Label;
  std::string name;  // UTF-8
  int value = -1;    // a progress bar's fill in per cent, 0 to 100; -1 for nodes without a value
  std::uint32_t states = 0;  // accessible_state bits
  // In the window's own pixels (a frame's is the whole window at 0, 0). On a dense screen the
  // bridge blows it up by the window's scale and adds the window's screen position.
  PixelRect bounds;
  WindowId window = 0;  // the top-level window it lies in; 0 before that window exists
  std::vector<AccessibleAction> actions;
};

struct AccessibleEvent {
  enum class Kind : std::uint8_t {
    NameChanged,    // a label's or link's text, a button's caption, a frame's caption; also
                    // raised by a label that has just become visible, so its text is announced
    ValueChanged,   // a progress bar's per-cent value moved
    StateChanged,   // `state` (one bit) became `on`; a focus move is kFocused off on the node
                    // that lost it, then on on the node that took it
    BoundsChanged,  // the node moved or changed size within its window
  };
  Kind kind = Kind::NameChanged;
  AccessibleId node = 0;
  std::uint32_t state = 0;
  bool on = false;
  friend bool operator==(const AccessibleEvent&, const AccessibleEvent&) = default;
};

// What a bridge implements to hear of changes. Called on the program's thread, from inside the
// control's code that made the change (often in the middle of a handler): it may read the tree
// but must not run actions or pump events.
class AccessibleListener {
 public:
  virtual void AccessibleChanged(const AccessibleEvent& event) = 0;

 protected:
  ~AccessibleListener() = default;
};

class AccessibleObject;

// The application's tree (Application::Accessibility()). Backends receive it through
// DisplayBackend::AttachAccessibility.
class AccessibleTree {
 public:
  // One per application; objects made while it exists join it.
  AccessibleTree();
  ~AccessibleTree();
  static AccessibleTree* Current();
  AccessibleTree(const AccessibleTree&) = delete;
  AccessibleTree& operator=(const AccessibleTree&) = delete;

  // Reading, on demand.
  std::vector<AccessibleId> Frames() const;
  std::vector<AccessibleId> Children(AccessibleId id) const;  // in placement order
  // Fills `out` with the node as it is now; false when there is no such node (any more).
  bool Describe(AccessibleId id, AccessibleNode& out) const;
  // Every node, each frame followed by its children: what a test compares with its table.
  std::vector<AccessibleNode> Snapshot() const;
  AccessibleId Focused() const;  // the node holding the keyboard focus; 0 for none

  // Queues action `index` of the node; the program's loop runs it at its next turn. False
  // (and nothing queued) when the node or the action does not exist. At most a few requests
  // wait at a time; one beyond them is refused, so a flood of calls cannot pile work up.
  bool RequestAction(AccessibleId id, int index);

  // The bridge's listener while someone listens on its side; null when nobody does.
  void SetListener(AccessibleListener* listener) { listener_ = listener; }
  bool Listening() const { return listener_ != nullptr; }

  // The message loop's: runs the queued actions; true when it ran any.
  bool RunRequestedActions();
  static constexpr std::size_t kMostRequestsWaiting = 8;

 private:
  friend class AccessibleObject;
  AccessibleId Add(AccessibleObject* object);
  void Remove(AccessibleId id);
  AccessibleObject* Find(AccessibleId id) const;
  void Notify(const AccessibleEvent& e) {
    if (listener_) listener_->AccessibleChanged(e);
  }

  struct Entry {
    AccessibleId id;
    AccessibleObject* object;
  };
  std::vector<Entry> objects_;  // by ascending id
  struct Request {
    AccessibleId id;
    int index;
  };
  std::vector<Request> requests_;
  AccessibleId last_id_ = 0;
  AccessibleListener* listener_ = nullptr;
};

// The base of everything that is a node: forms and controls. It joins the tree of the
// application current when it is made and leaves it when it goes.
class AccessibleObject {
 public:
  AccessibleId AccessibleIdentity() const { return accessible_id_; }
  // Overrides of what the object would say of itself, set by its container: a label that opens
  // something is a link; a button without a caption needs a name.
  void SetAccessibleRole(AccessibleRole role);
  void SetAccessibleName(std::string name);

 protected:
  AccessibleObject();
  virtual ~AccessibleObject();
  AccessibleObject(const AccessibleObject&) = delete;
  AccessibleObject& operator=(const AccessibleObject&) = delete;

  // Fills role, name, value, states, bounds, window and actions (id and parent are the
  // tree's); false for an object that is no node. The overrides above are applied after it.
  virtual bool DescribeAccessible(AccessibleNode& out) const = 0;
  // The node above this one (a control's form); null for a frame.
  virtual const AccessibleObject* AccessibleParent() const { return nullptr; }
  // The nodes under this one (a form's controls), in placement order; empty for a control.
  virtual std::vector<const AccessibleObject*> AccessibleChildren() const { return {}; }
  // Does action `index` of those DescribeAccessible lists, as the user's click or key would.
  virtual void DoAccessibleAction(int index) { (void)index; }

  // The role its container set, else `fallback`: for objects whose actions follow their role.
  AccessibleRole AccessibleRoleOr(AccessibleRole fallback) const { return role_set_ ? role_ : fallback; }
  // Tells the bridge of a change, when someone listens.
  void NotifyAccessible(AccessibleEvent::Kind kind, std::uint32_t state = 0, bool on = false) const {
    if (tree_) tree_->Notify({kind, accessible_id_, state, on});
  }
  bool AccessibleListening() const { return tree_ && tree_->Listening(); }

 private:
  friend class AccessibleTree;
  bool DescribeWithOverrides(AccessibleNode& out) const;
  AccessibleTree* tree_ = nullptr;
  AccessibleId accessible_id_ = 0;
  bool role_set_ = false;
  AccessibleRole role_ = AccessibleRole::Label;
  bool name_set_ = false;
  std::string name_;
};

}  // namespace toolkit
