/*
 * Checks decide_access, which takes a grant, a command name and the asking page's window and
 * origin, and yields a route plus a refusal text. A table of requests runs against the program's
 * real grant from PageAccessGrant. The later tests copy that grant and take parts away, to show
 * which part permits what. The refusal texts are compared word for word, so changing their wording
 * breaks these tests.
 */
#include <gtest/gtest.h>

#include "app/configuration.h"
#include "shell/bridge/page_access.h"

namespace shell {
namespace {

using Route = AccessDecision::Route;

// Names without the shell prefix go to the program from any local window, even unknown ones such
// as nav. Shell operations also need the window label vanu, matched with case.
TEST(AccessDecision, OnlyPackagedPagesReachNativeCode) {
  const auto grant = vanu::PageAccessGrant();
  enum class Refusal { None, NotAllowed, NotFound };
  struct Case {
    const char* name;
    const char* command;
    const char* window;
    bool local;
    Route route;
    Refusal refusal;
  };
  // The two shell.window.close rows fix the order of the checks: from window other the answer is
  // "not allowed", and only from vanu is it "not found". A window without a grant thus does not
  // learn which operations exist. The row with a trailing blank shows that names are matched
  // exactly, without trimming.
  const Case cases[] = {
      {"own command, local page", "log_msg", "vanu", true, Route::ToProgramCommand, Refusal::None},
      {"own command, local page, other window", "log_msg", "popup", true, Route::ToProgramCommand,
       Refusal::None},
      {"unknown own command, local page", "nav", "vanu", true, Route::ToProgramCommand,
       Refusal::None},
      {"own command, remote page", "log_msg", "vanu", false, Route::Refused, Refusal::NotAllowed},
      {"granted operation, local page", "shell.window.title", "vanu", true, Route::ToShellOperation,
       Refusal::None},
      {"granted dialog, local page", "shell.dialog.message", "vanu", true, Route::ToShellOperation,
       Refusal::None},
      {"granted operation, remote page", "shell.window.title", "vanu", false, Route::Refused,
       Refusal::NotAllowed},
      {"granted operation, other window", "shell.window.title", "other", true, Route::Refused,
       Refusal::NotAllowed},
      {"granted operation, label differing in case", "shell.window.title", "VANU", true,
       Route::Refused, Refusal::NotAllowed},
      {"operation the shell lacks, other window", "shell.window.close", "other", true,
       Route::Refused, Refusal::NotAllowed},
      {"operation the shell lacks", "shell.window.close", "vanu", true, Route::Refused,
       Refusal::NotFound},
      {"operation of a module the shell lacks", "shell.shell.execute", "vanu", true, Route::Refused,
       Refusal::NotFound},
      {"granted name with a trailing blank", "shell.window.title ", "vanu", true, Route::Refused,
       Refusal::NotFound},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since the expectations below are shared by all rows.
    SCOPED_TRACE(c.name);
    const auto decision = decide_access(grant, c.command, {c.window, c.local});
    EXPECT_EQ(decision.route, c.route);
    // The route alone cannot tell the two kinds of refusal apart, so the text is checked as well.
    switch (c.refusal) {
      case Refusal::None:
        EXPECT_EQ(decision.refusal, "");
        break;
      case Refusal::NotAllowed:
        EXPECT_EQ(decision.refusal, std::string("Command ") + c.command + " not allowed by ACL");
        break;
      case Refusal::NotFound:
        EXPECT_EQ(decision.refusal, std::string("Command ") + c.command + " not found");
        break;
    }
  }
}

TEST(AccessDecision, AnOperationIsGrantedByItsOwnSetOnly) {
  AccessGrant dialogs_only = vanu::PageAccessGrant();
  // Replaces the whole collection, so the window operations lose their grant while local pages
  // stay allowed.
  dialogs_only.operation_sets = {OperationSet::DialogDefault};
  EXPECT_EQ(decide_access(dialogs_only, "shell.dialog.message", {"vanu", true}).route,
            Route::ToShellOperation);
  // The operation exists but its set is missing, so the text speaks of the ACL and not of an
  // unknown command.
  EXPECT_EQ(decide_access(dialogs_only, "shell.window.title", {"vanu", true}).refusal,
            "Command shell.window.title not allowed by ACL");
}

TEST(AccessDecision, AGrantWithoutLocalPagesOrPermissionsRefusesEverything) {
  AccessGrant nothing = vanu::PageAccessGrant();
  // With local pages off, even the program's own command is refused to a local page.
  nothing.local_pages = false;
  EXPECT_EQ(decide_access(nothing, "log_msg", {"vanu", true}).route, Route::Refused);
  AccessGrant no_sets = vanu::PageAccessGrant();
  // Clearing the sets takes away shell operations only: log_msg still reaches the program, because
  // its route does not depend on them.
  no_sets.operation_sets.clear();
  EXPECT_EQ(decide_access(no_sets, "shell.window.title", {"vanu", true}).route, Route::Refused);
  EXPECT_EQ(decide_access(no_sets, "log_msg", {"vanu", true}).route, Route::ToProgramCommand);
}

TEST(AccessDecision, NotFoundText) {
  EXPECT_EQ(not_found("nav"), "Command nav not found");
}

}  // namespace
}  // namespace shell
