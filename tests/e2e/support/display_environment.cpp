// The end-to-end tests run on the X server the test command starts and names in DISPLAY.
// Run by hand without one, the suite starts a private Xvfb for itself instead of failing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "e2e/support/private_display.h"

namespace e2e {
namespace {

class DisplayEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') return;
    server_ = std::make_unique<PrivateDisplay>();
    ASSERT_TRUE(server_->Ok()) << "no DISPLAY, and no Xvfb could be started";
    ::setenv("DISPLAY", server_->Display().c_str(), 1);
  }
  void TearDown() override {
    if (server_) ::unsetenv("DISPLAY");
    server_.reset();
  }

 private:
  std::unique_ptr<PrivateDisplay> server_;
};

testing::Environment* const kDisplay = testing::AddGlobalTestEnvironment(new DisplayEnvironment);

}  // namespace
}  // namespace e2e
