// A small screen reader's view of orvane.exe, run under Wine beside it by the accessibility
// tests: it reads the window's client object through MSAA from another process, as a screen
// reader does, fires default actions and writes down the WinEvents it receives. Its findings go
// to standard output, one record a line, fields separated by tabs, text in UTF-8:
//
//   orvane_msaa_client tree
//     parent yes|no               whether the client object has the window's object above it
//     node CHILD ROLE STATE X Y W H NAME VALUE ACTION SHORTCUT    for the frame (CHILD 0), then
//                                 each child; ROLE and STATE in hexadecimal
//     focus CHILD                 what get_accFocus names (-1 for nothing)
//   orvane_msaa_client act CHILD
//     act CHILD HRESULT
//   orvane_msaa_client listen MS [act CHILD] [until EVENT CHILD]
//     hooked                      the hook is in: the test may act from here
//     event EVENT CHILD NAME VALUE STATE    for each event of the window's client object, with
//                                 what the object says of that child when the event arrives
//     end                         MS milliseconds passed, or the `until` event arrived for its
//                                 child, shown
// EVENT is one of name, value, show, hide, focus, state, location. It ends with status 2 when
// it cannot find the window or its object.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

namespace {

HWND g_window = nullptr;
IAccessible* g_object = nullptr;
const char* g_until_event = nullptr;
LONG g_until_child = -1;
bool g_done = false;

std::string Utf8(const wchar_t* text, int length = -1) {
  if (text == nullptr) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  if (length < 0 && !out.empty()) out.pop_back();  // the terminator
  return out;
}

VARIANT Child(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

template <class Get>
std::string Text(Get get) {
  BSTR s = nullptr;
  std::string out;
  if (get(&s) == S_OK && s) out = Utf8(s, int(SysStringLen(s)));
  SysFreeString(s);
  return out;
}

std::string Name(IAccessible* o, LONG id) {
  return Text([&](BSTR* s) { return o->get_accName(Child(id), s); });
}
std::string Value(IAccessible* o, LONG id) {
  return Text([&](BSTR* s) { return o->get_accValue(Child(id), s); });
}
LONG State(IAccessible* o, LONG id) {
  VARIANT v;
  VariantInit(&v);
  return o->get_accState(Child(id), &v) == S_OK && v.vt == VT_I4 ? v.lVal : -1;
}

void PrintNode(IAccessible* o, LONG id) {
  VARIANT role;
  VariantInit(&role);
  o->get_accRole(Child(id), &role);
  LONG x = 0, y = 0, w = 0, h = 0;
  o->accLocation(&x, &y, &w, &h, Child(id));
  const std::string action = Text([&](BSTR* s) { return o->get_accDefaultAction(Child(id), s); });
  const std::string shortcut = Text([&](BSTR* s) { return o->get_accKeyboardShortcut(Child(id), s); });
  std::printf("node\t%ld\t%lx\t%lx\t%ld\t%ld\t%ld\t%ld\t%s\t%s\t%s\t%s\n", long(id),
              role.vt == VT_I4 ? long(role.lVal) : -1L, long(State(o, id)), long(x), long(y), long(w), long(h),
              Name(o, id).c_str(), Value(o, id).c_str(), action.c_str(), shortcut.c_str());
}

int Tree() {
  // Wine's object for the whole window answers little more than that it is there.
  IDispatch* parent = nullptr;
  const bool has_parent = g_object->get_accParent(&parent) == S_OK && parent != nullptr;
  if (parent) parent->Release();
  std::printf("parent\t%s\n", has_parent ? "yes" : "no");
  LONG count = 0;
  g_object->get_accChildCount(&count);
  for (LONG id = 0; id <= count; ++id) PrintNode(g_object, id);
  VARIANT focus;
  VariantInit(&focus);
  const HRESULT r = g_object->get_accFocus(&focus);
  std::printf("focus\t%ld\n", r == S_OK && focus.vt == VT_I4 ? long(focus.lVal) : -1L);
  return 0;
}

int Act(LONG id) {
  const HRESULT r = g_object->accDoDefaultAction(Child(id));
  std::printf("act\t%ld\t%lx\n", long(id), static_cast<unsigned long>(r));
  std::fflush(stdout);
  return 0;
}

const char* EventName(DWORD event) {
  switch (event) {
    case EVENT_OBJECT_NAMECHANGE: return "name";
    case EVENT_OBJECT_VALUECHANGE: return "value";
    case EVENT_OBJECT_SHOW: return "show";
    case EVENT_OBJECT_HIDE: return "hide";
    case EVENT_OBJECT_FOCUS: return "focus";
    case EVENT_OBJECT_STATECHANGE: return "state";
    case EVENT_OBJECT_LOCATIONCHANGE: return "location";
    default: return nullptr;
  }
}

struct Heard {
  const char* event;
  LONG child;
};
std::vector<Heard> g_heard;

// Only noted here: reading the object is a call into the program, during which COM takes in
// the next events, so they are read back in the order they came, once none is on the stack.
void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  const char* name = EventName(event);
  if (hwnd == g_window && object == OBJID_CLIENT && name != nullptr) g_heard.push_back({name, child});
}

// Writes what was heard down as a screen reader reads it when it hears an event: what the
// object says of that child now.
void ReadHeard() {
  static bool reading = false;
  if (reading) return;
  reading = true;
  for (std::size_t i = 0; i < g_heard.size() && !g_done; ++i) {
    const Heard h = g_heard[i];
    const LONG state = State(g_object, h.child);
    std::printf("event\t%s\t%ld\t%s\t%s\t%lx\n", h.event, long(h.child), Name(g_object, h.child).c_str(),
                Value(g_object, h.child).c_str(), long(state));
    std::fflush(stdout);
    // The awaited event counts once its child is on the screen (a hidden line may change first).
    if (g_until_event && std::strcmp(g_until_event, h.event) == 0 && h.child == g_until_child &&
        state >= 0 && !(state & STATE_SYSTEM_INVISIBLE)) {
      g_done = true;
    }
  }
  g_heard.clear();
  reading = false;
}

// Hooks the window's process for every event. Called before the object is asked for, as a
// screen reader that runs first has its hook in: Wine's program learns of new hooks with the
// next message it takes, and our request for its object is one.
HWINEVENTHOOK Hook() {
  DWORD process = 0;
  GetWindowThreadProcessId(g_window, &process);
  // No WINEVENT_SKIPOWNPROCESS beside the process filter: Wine then skips the filtered process.
  return SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnEvent, process, 0, WINEVENT_OUTOFCONTEXT);
}

int Listen(HWINEVENTHOOK hook, DWORD ms, LONG act, const char* until, LONG until_child) {
  g_until_event = until;
  g_until_child = until_child;
  std::printf("hooked\n");
  std::fflush(stdout);
  if (act >= 0) Act(act);
  ReadHeard();
  const ULONGLONG end = GetTickCount64() + ms;
  while (!g_done) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
    MSG msg;
    // Wine calls the hook from inside PeekMessage, with no message to dispatch.
    while (!g_done && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
      ReadHeard();
    }
    ReadHeard();
  }
  UnhookWinEvent(hook);
  std::printf("end\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in "\n" alone
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The program's window may still be on its way.
  for (int i = 0; i < 100 && g_window == nullptr; ++i) {
    g_window = FindWindowW(L"OrvaneForm", nullptr);
    if (g_window == nullptr) Sleep(100);
  }
  const std::string command = argv[1];
  HWINEVENTHOOK hook = g_window && command == "listen" ? Hook() : nullptr;
  if (g_window == nullptr || (command == "listen" && hook == nullptr) ||
      FAILED(AccessibleObjectFromWindow(g_window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&g_object))) ||
      g_object == nullptr) {
    std::printf("no object\n");
    return 2;
  }
  int status = 2;
  if (command == "tree") {
    status = Tree();
  } else if (command == "act" && argc == 3) {
    status = Act(std::atol(argv[2]));
  } else if (command == "listen" && argc >= 3) {
    LONG act = -1;
    const char* until = nullptr;
    LONG until_child = -1;
    for (int i = 3; i + 1 < argc; i += 2) {
      if (std::strcmp(argv[i], "act") == 0) act = std::atol(argv[i + 1]);
      if (std::strcmp(argv[i], "until") == 0 && i + 2 < argc) {
        until = argv[i + 1];
        until_child = std::atol(argv[i + 2]);
        ++i;
      }
    }
    status = Listen(hook, DWORD(std::atol(argv[2])), act, until, until_child);
  }
  g_object->Release();
  std::fflush(stdout);
  return status;
}
