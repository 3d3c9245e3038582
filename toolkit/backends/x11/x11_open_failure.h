#pragma once
// Why the X display could not be opened, in words a user can act on. Xlib only says that it
// could not, so the display's local socket is looked at afterwards to tell a server that is
// not there from one that refuses the connection or turns us away once connected.
#include <string>

namespace toolkit {

// `display` as a message shows it: in double quotes, printable ASCII only (anything else as
// '?'), cut at 40 characters; it comes from the environment and may hold anything.
std::string QuotedDisplayName(const char* display);

// The reason XOpenDisplay(`display`) failed (`display` is $DISPLAY; null or empty when it is
// not set), naming the display: "cannot open the X display ":5": no X server there (...)".
std::string DescribeOpenFailure(const char* display);

}  // namespace toolkit
