// The page-to-native access decision: whether a page's call may reach native
// code, from the access grant and facts the engine vouches for.
#pragma once

#include <string>
#include <string_view>

#include "shell/bridge/access_grant.h"

namespace shell {

// Where a call came from, as the browser engine reports it, never as the page
// claims it.
struct Caller {
  std::string window_label;  // label of the shell window whose view made the call
  bool local_page = false;   // the calling page was served from the packaged assets
};

struct AccessDecision {
  enum class Route { ToProgramCommand, ToShellOperation, Refused };
  Route route;
  std::string refusal;  // the page's error text when refused
};

// Shell operations are named "shell.<area>.<operation>"; every other name
// belongs to the program's own commands.
bool is_shell_operation(std::string_view command);

// The program's own commands need a local page and nothing of the grant;
// shell operations also need a window the grant names, and must be in one
// of its operation sets.
AccessDecision decide_access(const AccessGrant& grant, std::string_view command,
                             const Caller& caller);

// The refusal for a name that nothing handles.
std::string not_found(std::string_view command);

}  // namespace shell
