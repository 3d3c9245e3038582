#pragma once
// The toolkit's run-time error.
#include <stdexcept>

namespace toolkit {

// A run-time error the program can see and, where it chooses to, ignore (like the frame
// button's paint, which skips a step that fails).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace toolkit
