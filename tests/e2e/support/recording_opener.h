#pragma once
// A stand-in for the desktop's opener: an executable `xdg-open` in a directory of the test's
// own, put first on the program's PATH, that appends each argument it is given to a record
// file, one per line, and exits. What the program hands to the desktop can then be read back.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/support/temp_dir.h"

namespace e2e {

class RecordingOpener {
 public:
  RecordingOpener() {
    if (!dir_.Ok()) return;
    record_ = (dir_.Path() / "opened.txt").string();
    const std::string script = (dir_.Path() / "xdg-open").string();
    std::ofstream out(script);
    // The record's name is quoted for the shell; the temporary directory holds no quote.
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record_ << "'; done\n";
    out.close();
    ok_ = out && ::chmod(script.c_str(), 0700) == 0;
  }

  bool Ok() const { return ok_; }
  std::string Directory() const { return dir_.Path().string(); }

  // Every argument recorded so far, in order.
  std::vector<std::string> Recorded() const {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

 private:
  TempDir dir_;
  std::string record_;
  bool ok_ = false;
};

}  // namespace e2e
