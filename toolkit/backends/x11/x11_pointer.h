#pragma once
// Whether the pointer is known to be away from our windows. A plain X server answers
// XQueryPointer with where the pointer is, so the window under it can be looked up. XWayland
// cannot: once the pointer moves on to a native Wayland surface (the desktop, another
// program), the X server hears nothing more of it and goes on answering with the last
// position it had, inside our window. The crossing events say what that position cannot.
//
// Kept apart from the connection so that it can be tried without a server.
namespace toolkit {

class X11PointerPresence {
 public:
  // A LeaveNotify on one of our windows. A leave that belongs to a grab (the pointer taken
  // by a window manager's move, or given back) says nothing of where the pointer is, and a
  // leave into a child of the window keeps it inside.
  void Left(int mode, int detail);
  // An EnterNotify or a motion on one of our windows: the pointer is over it again.
  void Entered() { away_ = false; }

  // True from a plain leave until the pointer is back: no position asked about meanwhile
  // is over a window of ours.
  bool Away() const { return away_; }

 private:
  bool away_ = false;
};

}  // namespace toolkit
