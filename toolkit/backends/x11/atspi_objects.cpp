// The AT-SPI interfaces of our objects: Accessible (every object), Application (the root),
// Component (every node), Action (nodes with actions), Value (progress bars), and an empty
// Cache. Every answer is read from the tree when the call arrives; a call naming a node that
// has gone gets an error, never a stale answer.
#include "toolkit/backends/x11/atspi_objects.h"


#include <cctype>
#include <cstring>
#include <string>

namespace toolkit {
namespace {

// Serves the accessible tree over D-Bus: a call's object path is turned into a node id, the node
// is read from the tree, and the answer is written into the reply. AddAtspiObjects registers one
// table per interface on the bridge's connection. For a call, sd-bus first asks the interface's
// Find whether the object has it, then runs the handler, which resolves the path again through
// Answer or Property. The handlers keep no state of their own; the bridge travels as userdata and
// holds the tree, the references and the application id. The role, state and extents translations
// at the end stand outside the anonymous namespace, and the event code uses the extents too.
constexpr const char* kPrefix = "/org/a11y/atspi/accessible";
// The standard D-Bus error names, which client libraries recognise; a name of our own would reach
// them as an unknown failure.
constexpr const char* kUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";

// The root is no node of the tree and has no AccessibleRole, so its number stands here and not in
// AtspiRole.
constexpr std::uint32_t kRoleApplication = 75;

// The pointer is the one AddAtspiObjects registers. The cast is unchecked, so whatever is
// registered as userdata for these handlers must be an AtspiBridge.
AtspiBridge& BridgeOf(void* userdata) { return *static_cast<AtspiBridge*>(userdata); }

// The node a call or property read is about: id 0 is the root (no node of the tree).
struct Target {
  // -1 names nothing, 0 is the root, and above 0 is a node's id; the same scheme as IdOfPath.
  std::int64_t id = -1;
  // Filled only when id is above 0. For the root it keeps its defaults, so a handler that serves
  // the root as well must test id before it reads this.
  AccessibleNode node;
};

// False for a foreign path and for a node that the tree no longer describes. ".../accessible/7"
// gives id 7 and then asks the tree for node 7.
bool Resolve(AtspiBridge& b, const char* path, Target& t) {
  t.id = AtspiBridge::IdOfPath(path);
  if (t.id < 0) return false;
  // The root exists as long as the bridge does, even when the tree has no frame, so the tree is
  // not asked.
  if (t.id == 0) return true;
  return b.Tree().Describe(AccessibleId(t.id), t.node);
}

// sd_bus_error_set returns a negative errno that matches the name, so a handler can return this
// directly and sd-bus sends the error as its reply.
int NoSuchObject(sd_bus_error* error) { return sd_bus_error_set(error, kUnknownObject, "no such accessible object"); }

// The message copies both strings, so a reference built as a temporary by the caller is fine here.
int AppendReference(sd_bus_message* reply, const std::pair<std::string, std::string>& ref) {
  return sd_bus_message_append(reply, "(so)", ref.first.c_str(), ref.second.c_str());
}

// The application has no name of its own and borrows that of its first frame; with no frame it is
// the empty string.
std::string RootName(AtspiBridge& b) {
  AccessibleNode frame;
  const auto frames = b.Tree().Frames();
  // The emptiness test has to come first: front() of an empty vector is undefined.
  return !frames.empty() && b.Tree().Describe(frames.front(), frame) ? frame.name : std::string();
}

// The frames are the children of id 0, so walking down from the root and looking up a node's
// siblings by parent id both go through this one function.
std::vector<AccessibleId> ChildrenOf(AtspiBridge& b, std::int64_t id) {
  return id == 0 ? b.Tree().Frames() : b.Tree().Children(AccessibleId(id));
}

std::string RoleName(std::int64_t id, AccessibleRole role) {
  // Tested before the role, because the root's node is a default one and its role says nothing.
  if (id == 0) return "application";
  switch (role) {
    case AccessibleRole::Frame: return "frame";
    case AccessibleRole::Label: return "label";
    case AccessibleRole::ProgressBar: return "progress bar";
    case AccessibleRole::PushButton: return "push button";
    case AccessibleRole::Link: return "link";
  }
  // Reached only by a role without a case above; a new AccessibleRole needs a line here and one in
  // AtspiRole.
  return "unknown";
}

// The find callback of every interface: which objects have it.
template <bool (*Has)(const Target&)>
int Find(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
  // sd-bus calls this for paths at or below the registered prefix. The target is used for the
  // decision only and is not handed on; the handler resolves the path anew.
  Target t;
  // 0 tells sd-bus that this object lacks the interface, which is not a failure. A node that has
  // gone ends here too, before any handler runs.
  if (!Resolve(BridgeOf(userdata), path, t) || !Has(t)) return 0;
  *found = userdata;
  // What was stored in `found` is what the handlers receive as their userdata, here the bridge
  // again.
  return 1;
}
bool AnyObject(const Target&) { return true; }
bool RootOnly(const Target& t) { return t.id == 0; }
// Keeps the root out of Component, so those handlers can use t.node without testing the id.
bool AnyNode(const Target& t) { return t.id > 0; }
bool HasActions(const Target& t) { return t.id > 0 && !t.node.actions.empty(); }
// A negative value marks a node without one; 0 is a real value, a bar at 0 per cent, and keeps the
// interface.
bool HasValue(const Target& t) { return t.id > 0 && t.node.value >= 0; }

// Runs `body(bridge, target, reply)` for a call on a resolved object and sends its reply.
template <class Body>
int Answer(sd_bus_message* m, void* userdata, sd_bus_error* error, Body body) {
  // The body lambda captures the caller's `m` and `error`, so it can read arguments and set a
  // D-Bus error itself; the reply is made and released here.
  AtspiBridge& b = BridgeOf(userdata);
  Target t;
  if (!Resolve(b, sd_bus_message_get_path(m), t)) return NoSuchObject(error);
  // Null from the start, so that the unref below is harmless when no reply could be made.
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(m, &reply);
  // A negative result from the body skips the send, so a half-written reply is not sent; returned
  // from here, it makes sd-bus answer with an error.
  if (r >= 0) r = body(b, t, reply);
  // With a null bus, sd-bus uses the connection the reply belongs to, the one the call came in on.
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  // Drops our own reference on success and failure alike; a queued message is kept alive by the
  // connection.
  sd_bus_message_unref(reply);
  return r;
}

// The property counterpart of Answer. Here sd-bus owns the reply and sends it, so the body only
// appends its value, in exactly the type the table declares.
template <class Body>
int Property(const char* path, sd_bus_message* reply, void* userdata, sd_bus_error* error, Body body) {
  AtspiBridge& b = BridgeOf(userdata);
  Target t;
  if (!Resolve(b, path, t)) return NoSuchObject(error);
  return body(b, t, reply);
}

// Variadic because the preprocessor splits a body at each comma outside parentheses, braces or
// not; __VA_ARGS__ puts it together again. Inside a body `b` is the bridge, `t` the target and `r`
// the reply.
#define ATSPI_PROPERTY(fn, ...)                                                                        \
  int fn(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,      \
         sd_bus_error* error) {                                                                           \
    return Property(path, reply, userdata, error, [&](AtspiBridge & b, const Target & t, sd_bus_message * r) __VA_ARGS__); \
  }
// As above, but the body also sees `m`, the call, whose arguments must be read in the order of the
// declared signature.
#define ATSPI_METHOD(fn, ...)                                                                            \
  int fn(sd_bus_message* m, void* userdata, sd_bus_error* error) {                                         \
    return Answer(m, userdata, error, [&](AtspiBridge & b, const Target & t, sd_bus_message * r) __VA_ARGS__);      \
  }

// ---- org.a11y.atspi.Accessible

ATSPI_PROPERTY(GetName, {
  return sd_bus_message_append(r, "s", t.id == 0 ? RootName(b).c_str() : t.node.name.c_str());
})
ATSPI_PROPERTY(GetDescription, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "s", "");
})
ATSPI_PROPERTY(GetParent, {
  if (t.id == 0) return AppendReference(r, b.DesktopReference().first.empty() ? b.ReferenceOf(-1) : b.DesktopReference());
  return AppendReference(r, b.ReferenceOf(t.node.parent));
})
ATSPI_PROPERTY(GetChildCount, { return sd_bus_message_append(r, "i", std::int32_t(ChildrenOf(b, t.id).size())); })
ATSPI_PROPERTY(GetLocale, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "s", "zh_CN");
})
ATSPI_PROPERTY(GetAccessibleId, {
  (void)b;
  return sd_bus_message_append(r, "s", t.id == 0 ? "root" : std::to_string(t.id).c_str());
})

ATSPI_METHOD(GetChildAtIndex, {
  std::int32_t index = 0;
  if (int e = sd_bus_message_read(m, "i", &index); e < 0) return e;
  const auto children = ChildrenOf(b, t.id);
  if (index < 0 || std::size_t(index) >= children.size()) return AppendReference(r, b.ReferenceOf(-1));
  return AppendReference(r, b.ReferenceOf(children[std::size_t(index)]));
})
ATSPI_METHOD(GetChildren, {
  int e = sd_bus_message_open_container(r, 'a', "(so)");
  for (AccessibleId c : ChildrenOf(b, t.id))
    if (e >= 0) e = AppendReference(r, b.ReferenceOf(c));
  return e < 0 ? e : sd_bus_message_close_container(r);
})
ATSPI_METHOD(GetIndexInParent, {
  std::int32_t index = -1;
  if (t.id > 0) {
    // A parent id of 0 yields the list of frames, so a top-level frame is found among its siblings
    // like any other node.
    const auto siblings = ChildrenOf(b, t.node.parent);
    // With siblings 4, 7 and 9, node 7 gets index 1. The root, or a node absent from its parent's
    // list, keeps -1.
    for (std::size_t i = 0; i < siblings.size(); ++i)
      if (siblings[i] == AccessibleId(t.id)) index = std::int32_t(i);
  }
  return sd_bus_message_append(r, "i", index);
})
ATSPI_METHOD(GetRelationSet, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "a(ua(so))", 0);
})
ATSPI_METHOD(GetRole, {
  (void)b;
  return sd_bus_message_append(r, "u", t.id == 0 ? kRoleApplication : AtspiRole(t.node.role));
})
ATSPI_METHOD(GetRoleName, {
  (void)b;
  return sd_bus_message_append(r, "s", RoleName(t.id, t.node.role).c_str());
})
ATSPI_METHOD(GetState, {
  (void)b;
  std::uint32_t words[2] = {0, 0};
  if (t.id > 0) AtspiStates(t.node.states, words);
  return sd_bus_message_append(r, "au", 2, words[0], words[1]);
})
ATSPI_METHOD(GetAttributes, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "a{ss}", 1, "toolkit", "orvane");
})
ATSPI_METHOD(GetApplication, {
  (void)t;
  return AppendReference(r, b.ReferenceOf(0));
})
ATSPI_METHOD(GetInterfaces, {
  (void)b;
  int e = sd_bus_message_open_container(r, 'a', "s");
  const auto add = [&](const char* name) {
    // Once an append has failed, `e` stays negative and the later ones are skipped, so the first
    // error is the one returned.
    if (e >= 0) e = sd_bus_message_append(r, "s", name);
  };
  add("org.a11y.atspi.Accessible");
  if (t.id == 0) add("org.a11y.atspi.Application");
  if (t.id > 0) add("org.a11y.atspi.Component");
  if (t.id > 0 && !t.node.actions.empty()) add("org.a11y.atspi.Action");
  if (t.id > 0 && t.node.value >= 0) add("org.a11y.atspi.Value");
  return e < 0 ? e : sd_bus_message_close_container(r);
})

sd_bus_vtable kAccessible[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", GetName, 0, 0),
    SD_BUS_PROPERTY("Description", "s", GetDescription, 0, 0),
    SD_BUS_PROPERTY("Parent", "(so)", GetParent, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", GetChildCount, 0, 0),
    SD_BUS_PROPERTY("Locale", "s", GetLocale, 0, 0),
    SD_BUS_PROPERTY("AccessibleId", "s", GetAccessibleId, 0, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", GetChildAtIndex, 0),
    SD_BUS_METHOD("GetChildren", "", "a(so)", GetChildren, 0),
    SD_BUS_METHOD("GetIndexInParent", "", "i", GetIndexInParent, 0),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", GetRelationSet, 0),
    SD_BUS_METHOD("GetRole", "", "u", GetRole, 0),
    SD_BUS_METHOD("GetRoleName", "", "s", GetRoleName, 0),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", GetRoleName, 0),
    SD_BUS_METHOD("GetState", "", "au", GetState, 0),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", GetAttributes, 0),
    SD_BUS_METHOD("GetApplication", "", "(so)", GetApplication, 0),
    SD_BUS_METHOD("GetInterfaces", "", "as", GetInterfaces, 0),
    SD_BUS_VTABLE_END,
};

// ---- org.a11y.atspi.Application

ATSPI_PROPERTY(GetToolkitName, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "s", "orvane");
})
ATSPI_PROPERTY(GetVersion, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "s", "1.0");
})
ATSPI_PROPERTY(GetAtspiVersion, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "s", "2.1");
})
ATSPI_PROPERTY(GetId, {
  (void)t;
  return sd_bus_message_append(r, "i", b.ApplicationId());
})
int SetId(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata, sd_bus_error*) {
  // No path is resolved here: Find<RootOnly> has already limited this interface to the root.
  std::int32_t id = 0;
  if (int e = sd_bus_message_read(value, "i", &id); e < 0) return e;
  // Kept in the bridge and not in the tree; GetId reads it back from there.
  BridgeOf(userdata).SetApplicationId(id);
  return 0;
}
// Published as "GetLocale"; the C++ name differs because GetLocale is already the getter of the
// Accessible property. The category is read but does not change the answer.
ATSPI_METHOD(GetAppLocale, {
  (void)b, (void)t;
  std::uint32_t category = 0;
  if (int e = sd_bus_message_read(m, "u", &category); e < 0) return e;
  return sd_bus_message_append(r, "s", "zh_CN.UTF-8");
})
ATSPI_METHOD(GetApplicationBusAddress, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "s", "");
})

sd_bus_vtable kApplication[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", GetToolkitName, 0, 0),
    SD_BUS_PROPERTY("Version", "s", GetVersion, 0, 0),
    SD_BUS_PROPERTY("AtspiVersion", "s", GetAtspiVersion, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", GetId, SetId, 0, 0),
    SD_BUS_METHOD("GetLocale", "u", "s", GetAppLocale, 0),
    SD_BUS_METHOD("GetApplicationBusAddress", "", "s", GetApplicationBusAddress, 0),
    SD_BUS_VTABLE_END,
};

// ---- org.a11y.atspi.Component

int ReadCoordinateType(sd_bus_message* m, std::uint32_t& type, sd_bus_error* error) {
  // Reads the next unread argument, so handlers that also take a point must read x and y first.
  if (int e = sd_bus_message_read(m, "u", &type); e < 0) return e;
  // AT-SPI's types are 0 for the screen, 1 for the window and 2 for the parent. A 3 gets
  // InvalidArgs, whose negative return stops the calling handler.
  return type > 2 ? sd_bus_error_set(error, kInvalidArgs, "unknown coordinate type") : 0;
}

// Position, size and extents come from the same AtspiExtents, so they agree with each other and
// with the hit tests for one state of the tree.
ATSPI_METHOD(GetExtents, {
  std::uint32_t type = 0;
  if (int e = ReadCoordinateType(m, type, error); e < 0) return e;
  const PixelRect box = AtspiExtents(b.Screen(), t.node, type);
  return sd_bus_message_append(r, "(iiii)", box.x, box.y, box.w, box.h);
})
ATSPI_METHOD(GetPosition, {
  std::uint32_t type = 0;
  if (int e = ReadCoordinateType(m, type, error); e < 0) return e;
  const PixelRect box = AtspiExtents(b.Screen(), t.node, type);
  return sd_bus_message_append(r, "ii", box.x, box.y);
})
ATSPI_METHOD(GetSize, {
  const PixelRect box = AtspiExtents(b.Screen(), t.node, 1);
  return sd_bus_message_append(r, "ii", box.w, box.h);
})
ATSPI_METHOD(Contains, {
  std::int32_t x = 0, y = 0;
  std::uint32_t type = 0;
  if (int e = sd_bus_message_read(m, "ii", &x, &y); e < 0) return e;
  if (int e = ReadCoordinateType(m, type, error); e < 0) return e;
  return sd_bus_message_append(r, "b", AtspiExtents(b.Screen(), t.node, type).Contains(x, y));
})
ATSPI_METHOD(GetAccessibleAtPoint, {
  std::int32_t x = 0, y = 0;
  std::uint32_t type = 0;
  if (int e = sd_bus_message_read(m, "ii", &x, &y); e < 0) return e;
  if (int e = ReadCoordinateType(m, type, error); e < 0) return e;
  // The topmost showing child under the point: later children lie above earlier ones.
  std::int64_t hit = -1;
  AccessibleNode child;
  for (AccessibleId c : ChildrenOf(b, t.id))
    if (b.Tree().Describe(c, child) && (child.states & accessible_state::kShowing) &&
        AtspiExtents(b.Screen(), child, type).Contains(x, y))
      hit = c;
  return AppendReference(r, b.ReferenceOf(hit));
})
ATSPI_METHOD(GetLayer, {
  (void)b;
  return sd_bus_message_append(r, "u", std::uint32_t(t.node.role == AccessibleRole::Frame ? 7 : 3));
})
ATSPI_METHOD(GetMDIZOrder, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "n", std::int16_t(0));
})
ATSPI_METHOD(GrabFocus, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "b", 0);
})
ATSPI_METHOD(GetAlpha, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "d", 1.0);
})

sd_bus_vtable kComponent[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Contains", "iiu", "b", Contains, 0),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", GetAccessibleAtPoint, 0),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", GetExtents, 0),
    SD_BUS_METHOD("GetPosition", "u", "ii", GetPosition, 0),
    SD_BUS_METHOD("GetSize", "", "ii", GetSize, 0),
    SD_BUS_METHOD("GetLayer", "", "u", GetLayer, 0),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", GetMDIZOrder, 0),
    SD_BUS_METHOD("GrabFocus", "", "b", GrabFocus, 0),
    SD_BUS_METHOD("GetAlpha", "", "d", GetAlpha, 0),
    SD_BUS_VTABLE_END,
};

// ---- org.a11y.atspi.Action

// GTK's way of writing a key: "<Alt>c".
std::string KeyBinding(const AccessibleAction& a) {
  // No access key gives an empty string, not a bare "<Alt>".
  if (a.access_key == 0) return {};
  // The cast matters: tolower is undefined for negative values other than EOF, which a signed char
  // can hold. An access key 'C' becomes "<Alt>c".
  return std::string("<Alt>") + char(std::tolower(static_cast<unsigned char>(a.access_key)));
}

// Shared by the handlers that take an action number, so that they refuse a bad one alike. `index`
// is written only on success.
int ReadActionIndex(sd_bus_message* m, const Target& t, std::size_t& index, sd_bus_error* error) {
  std::int32_t i = 0;
  if (int e = sd_bus_message_read(m, "i", &i); e < 0) return e;
  // With two actions, 0 and 1 pass; -1 and 2 are refused. The list is the one just read from the
  // tree, so the handler may index it without another check.
  if (i < 0 || std::size_t(i) >= t.node.actions.size()) return sd_bus_error_set(error, kInvalidArgs, "no such action");
  index = std::size_t(i);
  return 0;
}

// At least 1 in practice: HasActions withholds the interface from a node with an empty action
// list.
ATSPI_PROPERTY(GetNActions, {
  (void)b;
  return sd_bus_message_append(r, "i", std::int32_t(t.node.actions.size()));
})
ATSPI_METHOD(GetActionName, {
  (void)b;
  std::size_t i = 0;
  if (int e = ReadActionIndex(m, t, i, error); e < 0) return e;
  return sd_bus_message_append(r, "s", t.node.actions[i].name.c_str());
})
ATSPI_METHOD(GetActionDescription, {
  (void)b;
  std::size_t i = 0;
  if (int e = ReadActionIndex(m, t, i, error); e < 0) return e;
  return sd_bus_message_append(r, "s", "");
})
ATSPI_METHOD(GetKeyBinding, {
  (void)b;
  std::size_t i = 0;
  if (int e = ReadActionIndex(m, t, i, error); e < 0) return e;
  return sd_bus_message_append(r, "s", KeyBinding(t.node.actions[i]).c_str());
})
ATSPI_METHOD(GetActions, {
  (void)b;
  int e = sd_bus_message_open_container(r, 'a', "(sss)");
  for (const AccessibleAction& a : t.node.actions)
    if (e >= 0) e = sd_bus_message_append(r, "(sss)", a.name.c_str(), "", KeyBinding(a).c_str());
  return e < 0 ? e : sd_bus_message_close_container(r);
})
ATSPI_METHOD(DoAction, {
  std::size_t i = 0;
  if (int e = ReadActionIndex(m, t, i, error); e < 0) return e;
  // Queued, answered now, done from the program's own loop once this call has returned: the
  // action may pump events (the release does), and this bus may not be run again from inside
  // its own dispatch.
  return sd_bus_message_append(r, "b", b.Tree().RequestAction(AccessibleId(t.id), int(i)));
})

sd_bus_vtable kAction[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NActions", "i", GetNActions, 0, 0),
    SD_BUS_METHOD("GetDescription", "i", "s", GetActionDescription, 0),
    SD_BUS_METHOD("GetName", "i", "s", GetActionName, 0),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", GetActionName, 0),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", GetKeyBinding, 0),
    SD_BUS_METHOD("GetActions", "", "a(sss)", GetActions, 0),
    SD_BUS_METHOD("DoAction", "i", "b", DoAction, 0),
    SD_BUS_VTABLE_END,
};

// ---- org.a11y.atspi.Value: the fill in per cent, read only.

ATSPI_PROPERTY(GetMinimumValue, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "d", 0.0);
})
ATSPI_PROPERTY(GetMaximumValue, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "d", 100.0);
})
ATSPI_PROPERTY(GetMinimumIncrement, {
  (void)b, (void)t;
  return sd_bus_message_append(r, "d", 1.0);
})
ATSPI_PROPERTY(GetCurrentValue, {
  (void)b;
  return sd_bus_message_append(r, "d", double(t.node.value));
})
ATSPI_PROPERTY(GetValueText, {
  (void)b;
  return sd_bus_message_append(r, "s", (std::to_string(t.node.value) + "%").c_str());
})

sd_bus_vtable kValue[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("MinimumValue", "d", GetMinimumValue, 0, 0),
    SD_BUS_PROPERTY("MaximumValue", "d", GetMaximumValue, 0, 0),
    SD_BUS_PROPERTY("MinimumIncrement", "d", GetMinimumIncrement, 0, 0),
    SD_BUS_PROPERTY("CurrentValue", "d", GetCurrentValue, 0, 0),
    SD_BUS_PROPERTY("Text", "s", GetValueText, 0, 0),
    SD_BUS_VTABLE_END,
};

// ---- org.a11y.atspi.Cache: screen readers ask it first; walking the tree works as well.

int GetItems(sd_bus_message* m, void*, sd_bus_error*) {
  // A well-formed array of no items. The signature must match the table's entry below, or the
  // client would get a reply of a type it was not promised.
  return sd_bus_reply_method_return(m, "a((so)(so)(so)iiassusau)", 0);
}

// Not const, like the other tables: AddAtspiObjects writes into the first entry before
// registering.
sd_bus_vtable kCache[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", GetItems, 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// These numbers go over the bus as they are, so they must stay AT-SPI's own and cannot follow the
// order of our enum.
std::uint32_t AtspiRole(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Frame: return 23;
    case AccessibleRole::Label: return 29;
    case AccessibleRole::ProgressBar: return 42;
    case AccessibleRole::PushButton: return 43;
    case AccessibleRole::Link: return 88;
  }
  // AT-SPI's invalid role, for a value without a case above.
  return 0;
}

void AtspiStates(std::uint32_t states, std::uint32_t out[2]) {
  // Cleared here, so a caller's old bits do not leak into the answer.
  out[0] = out[1] = 0;
  // AT-SPI numbers its states across two 32-bit words. Enabled and showing together set bits 8, 24
  // and 25, which makes the first word 0x03000100; the bits used below are all under 32, so the
  // second word stays 0.
  const auto set = [&](unsigned bit) { out[bit / 32] |= 1u << (bit % 32); };
  using namespace accessible_state;
  if (states & kActive) set(1);
  // One state of ours is two of AT-SPI's: a control that is enabled but not sensitive would be
  // presented as unavailable.
  if (states & kEnabled) {
    set(8);   // enabled
    set(24);  // sensitive
  }
  if (states & kFocusable) set(11);
  if (states & kFocused) set(12);
  if (states & kShowing) set(25);
  if (states & kVisible) set(30);
}

PixelRect AtspiExtents(const AtspiScreen& screen, const AccessibleNode& node, std::uint32_t type) {
  // The backend's callbacks may be left empty, and calling an empty std::function throws; without
  // a scale, window pixels count as screen pixels.
  const int scale = screen.scale ? screen.scale() : 1;
  // Scaled before the origin is added, because the origin is already in screen pixels. Bounds at
  // 10,20 with scale 2 and a window at 300,100 give 320,140 on the screen.
  PixelRect box{node.bounds.x * scale, node.bounds.y * scale, node.bounds.w * scale, node.bounds.h * scale};
  // A frame asked for relative to its parent is treated as on the screen: above it is only the
  // root, which has no Component and so no box to measure from.
  const bool on_screen = type == 0 || (type == 2 && node.role == AccessibleRole::Frame);
  // Without a window or a way to ask for its origin, the box stays relative to the window.
  if (on_screen && node.window != 0 && screen.window_origin) {
    const Point origin = screen.window_origin(node.window);
    box = box.Offset(origin.x, origin.y);
  }
  return box;
}

// Needs an open A11yBus(). On false, the slots already pushed still belong to the caller, who must
// release them. The bridge is registered as a bare pointer, so the registrations must be gone
// before it is destroyed.
bool AddAtspiObjects(AtspiBridge& bridge, std::vector<sd_bus_slot*>& slots) {
  struct Interface {
    const char* name;
    // Writable because the format reference is known only after the library has been loaded, and
    // it must be in place when sd-bus reads the table during registration.
    sd_bus_vtable* vtable;
    sd_bus_object_find_t find;
  };
  // The format the loaded library knows its vtables by (sd_bus_library.h).
  for (sd_bus_vtable* v : {kAccessible, kApplication, kComponent, kAction, kValue, kCache})
    v[0].x.start.vtable_format_reference = sd_bus_vtable_format_reference;
  // The conditions here must match those in GetInterfaces, or an object would announce an
  // interface it does not answer, or hide one it does.
  const Interface interfaces[] = {
      {"org.a11y.atspi.Accessible", kAccessible, Find<AnyObject>},
      {"org.a11y.atspi.Application", kApplication, Find<RootOnly>},
      {"org.a11y.atspi.Component", kComponent, Find<AnyNode>},
      {"org.a11y.atspi.Action", kAction, Find<HasActions>},
      {"org.a11y.atspi.Value", kValue, Find<HasValue>},
  };
  for (const Interface& i : interfaces) {
    sd_bus_slot* slot = nullptr;
    // A fallback table covers the prefix and all paths under it, so nodes that come and go need no
    // registration of their own; Find decides for each call.
    if (sd_bus_add_fallback_vtable(bridge.A11yBus(), &slot, kPrefix, i.name, i.vtable, i.find, &bridge) < 0)
      return false;
    slots.push_back(slot);
  }
  sd_bus_slot* slot = nullptr;
  // One fixed path outside the prefix, so it is a plain object without a find callback.
  if (sd_bus_add_object_vtable(bridge.A11yBus(), &slot, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", kCache,
                               &bridge) < 0)
    return false;
  slots.push_back(slot);
  return true;
}

}  // namespace toolkit
