/*
 * Checks packaged_page_may_load against a table of the target, the top page and whether the shell
 * sent the navigation. A vanu: target opens for a packaged top page or for the shell; about:blank
 * and an empty address do not count as packaged. The scheme is compared without case. Other
 * targets pass, vanu-ipc: too, so keeping pages from the bridge is left to decide_navigation.
 */
#include <gtest/gtest.h>

#include "shell/base/origins.h"

namespace shell {
namespace {

TEST(Origins, OnlyThePackagedPagesOrTheShellOpenAPackagedPage) {
  struct Case {
    const char* target;
    const char* top;
    bool sent_by_shell;
    bool may;
  };
  const Case cases[] = {
      {"vanu://localhost/splash.html", "about:blank", true, true},  // the first page
      {"vanu://localhost/toolbar.html", "vanu://localhost/index.html", false, true},
      {"vanu://localhost/toolbar.html", "https://h5.vanu.app/exeIndex.php", false, false},
      {"VANU://localhost/error.html", "http://127.0.0.1:47801/", false, false},
      {"vanu://localhost/error.html", "about:blank", false, false},
      {"vanu://localhost/error.html", "", false, false},
      {"vanu://localhost/splash.html", "https://h5.vanu.app/exeIndex.php", true, true},
      // Remote pages go where they like; the packaged pages may leave.
      {"https://h5.vanu.app/exeIndex.php", "vanu://localhost/splash.html", false, true},
      {"https://other.example/", "https://h5.vanu.app/exeIndex.php", false, true},
      {"vanu-ipc://localhost/log_msg", "https://h5.vanu.app/", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packaged_page_may_load(c.target, c.top, c.sent_by_shell), c.may)
        << c.target << " in " << c.top;
  }
}

}  // namespace
}  // namespace shell
