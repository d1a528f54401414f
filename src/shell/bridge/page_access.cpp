#include "shell/bridge/page_access.h"

#include <algorithm>

#include "shell/bridge/shell_operations.h"

namespace shell {
namespace {

// The refusal's text is the program's own, fixed: it names the grant an ACL.
AccessDecision refuse(std::string_view command) {
  return {AccessDecision::Route::Refused,
          "Command " + std::string(command) + " not allowed by ACL"};
}

}  // namespace

bool is_shell_operation(std::string_view command) {
  return command.starts_with("shell.");
}

AccessDecision decide_access(const AccessGrant& grant, std::string_view command,
                             const Caller& caller) {
  // Only the packaged pages reach native code at all, so the remote site gets
  // nothing, not even the program's own commands.
  if (!caller.local_page || !grant.local_pages) return refuse(command);
  // An address that does not parse, or has an empty path, names nothing to run.
  if (command.empty()) return refuse(command);
  if (!is_shell_operation(command)) return {AccessDecision::Route::ToProgramCommand, {}};
  if (std::ranges::find(grant.windows, caller.window_label) == grant.windows.end()) {
    return refuse(command);
  }
  const auto set = operation_set_of(command);
  if (!set) return {AccessDecision::Route::Refused, not_found(command)};
  if (std::ranges::find(grant.operation_sets, *set) == grant.operation_sets.end()) {
    return refuse(command);
  }
  return {AccessDecision::Route::ToShellOperation, {}};
}

std::string not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace shell
