// Who may call the shell's own operations through the page bridge, and what
// the application's identity operations answer.
#pragma once

#include <string>
#include <vector>

#include "shell/base/version.h"

namespace shell {

struct Identity {
  std::string product_name;
  Version version;
  std::string identifier;  // reverse-domain; also names the per-user data folders
};

// The sets in which the shell's operations are granted: the shell's own
// queries, and its message boxes.
enum class PermissionSet { CoreDefault, DialogDefault };

// Which pages may call the shell's own operations.
struct AccessGrant {
  std::vector<std::string> windows;        // window labels
  bool local_pages = true;                 // pages served from the packaged assets
  std::vector<PermissionSet> permissions;  // the sets whose operations they may call
};

}  // namespace shell
