#include "shell/bridge/page_access.h"

#include <algorithm>
#include <array>

namespace shell {
namespace {

// The operations each permission set grants. The shell implements some of
// them; a granted one it lacks is refused as not found by the dispatcher.
constexpr std::array kCoreDefault = {
    "plugin:app|version",
    "plugin:app|name",
    "plugin:app|identifier",
    "plugin:app|tauri_version",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:window|title",
    "plugin:window|inner_size",
    "plugin:window|outer_size",
    "plugin:window|inner_position",
    "plugin:window|outer_position",
    "plugin:window|scale_factor",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximized",
    "plugin:window|is_minimized",
    "plugin:window|is_focused",
    "plugin:window|is_visible",
    "plugin:window|is_resizable",
    "plugin:window|theme",
    "plugin:webview|get_all_webviews",
    "plugin:tray|set_tooltip",
    "plugin:resources|close",
};
constexpr std::array kDialogDefault = {
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
};

bool granted(const AccessGrant& grant, std::string_view command) {
  auto in = [command](const auto& set) {
    return std::find(set.begin(), set.end(), command) != set.end();
  };
  for (const auto& permission : grant.permissions) {
    if (permission == "core:default" && in(kCoreDefault)) return true;
    if (permission == "dialog:default" && in(kDialogDefault)) return true;
  }
  return false;
}

AccessDecision refuse(std::string_view command) {
  return {AccessDecision::Route::Refused,
          "Command " + std::string(command) + " not allowed by ACL"};
}

}  // namespace

bool is_shell_operation(std::string_view command) {
  return command.starts_with("plugin:");
}

AccessDecision decide_access(const AccessGrant& grant, std::string_view command,
                             const CallSource& source) {
  // Only the packaged pages reach native code at all, so the remote site gets
  // nothing, not even the program's own commands.
  if (!source.local_page || !grant.local_pages) return refuse(command);
  // An address that does not parse, or has an empty path, names nothing to run.
  if (command.empty()) return refuse(command);
  if (!is_shell_operation(command)) return {AccessDecision::Route::ToCommandTable, {}};
  const bool window_granted = std::find(grant.windows.begin(), grant.windows.end(),
                                        source.window_label) != grant.windows.end();
  if (!window_granted || !granted(grant, command)) return refuse(command);
  return {AccessDecision::Route::ToShellOperation, {}};
}

std::string not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace shell
