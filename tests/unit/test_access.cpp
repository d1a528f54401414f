#include <gtest/gtest.h>

#include "app/configuration.h"
#include "shell/bridge/page_access.h"

namespace shell {
namespace {

using Route = AccessDecision::Route;

TEST(AccessDecision, OnlyPackagedPagesReachNativeCode) {
  const auto grant = vanu::PageAccessGrant();
  struct Case {
    const char* name;
    const char* command;
    const char* window;
    bool local;
    Route route;
  };
  const Case cases[] = {
      {"own command, local page", "log_msg", "vanu", true, Route::ToCommandTable},
      {"own command, local page, other window", "log_msg", "popup", true, Route::ToCommandTable},
      {"unknown own command, local page", "nav", "vanu", true, Route::ToCommandTable},
      {"own command, remote page", "log_msg", "vanu", false, Route::Refused},
      {"granted operation, local page", "plugin:window|title", "vanu", true,
       Route::ToShellOperation},
      {"granted dialog, local page", "plugin:dialog|message", "vanu", true,
       Route::ToShellOperation},
      {"granted operation, remote page", "plugin:window|title", "vanu", false, Route::Refused},
      {"granted operation, other window", "plugin:window|title", "other", true, Route::Refused},
      {"granted operation, label differing in case", "plugin:window|title", "VANU", true,
       Route::Refused},
      {"operation outside the granted sets", "plugin:window|close", "vanu", true, Route::Refused},
      {"operation of an unknown module", "plugin:shell|execute", "vanu", true, Route::Refused},
      {"granted name with a trailing blank", "plugin:window|title ", "vanu", true, Route::Refused},
  };
  for (const auto& c : cases) {
    const auto decision = decide_access(grant, c.command, {c.window, c.local});
    EXPECT_EQ(decision.route, c.route) << c.name;
    if (c.route == Route::Refused) {
      EXPECT_EQ(decision.refusal, std::string("Command ") + c.command + " not allowed by ACL")
          << c.name;
    }
  }
}

TEST(AccessDecision, AGrantWithoutLocalPagesOrPermissionsRefusesEverything) {
  AccessGrant nothing = vanu::PageAccessGrant();
  nothing.local_pages = false;
  EXPECT_EQ(decide_access(nothing, "log_msg", {"vanu", true}).route, Route::Refused);
  AccessGrant no_sets = vanu::PageAccessGrant();
  no_sets.permissions.clear();
  EXPECT_EQ(decide_access(no_sets, "plugin:window|title", {"vanu", true}).route, Route::Refused);
  EXPECT_EQ(decide_access(no_sets, "log_msg", {"vanu", true}).route, Route::ToCommandTable);
}

TEST(AccessDecision, NotFoundText) {
  EXPECT_EQ(not_found("nav"), "Command nav not found");
}

}  // namespace
}  // namespace shell
