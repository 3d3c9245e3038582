#pragma once
// Standard input, output and error as a program may find them: closed by whoever started it.

namespace platform::posix {

// Opens each of descriptors 0, 1 and 2 that is closed, on /dev/null. Called first thing at
// start: otherwise the first file or connection opened takes a closed one's number, and what
// the program writes to standard error (a warning) lands in that file or connection instead.
void OpenStandardDescriptors();

}  // namespace platform::posix
