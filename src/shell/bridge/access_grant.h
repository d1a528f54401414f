// The access grant, which says who may call native code through the page
// bridge, and what the application's identity operations answer.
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

// The sets in which an access grant names the shell's operations: the
// shell's own queries, and its message boxes.
enum class OperationSet { CoreDefault, DialogDefault };

// The access grant: which pages may call native code, and which of the
// shell's own operations.
struct AccessGrant {
  std::vector<std::string> windows;          // window labels
  bool local_pages = true;                   // pages served from the packaged assets
  std::vector<OperationSet> operation_sets;  // the sets whose operations they may call
};

}  // namespace shell
