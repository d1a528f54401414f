// The fixed application configuration, compiled into the program.
#pragma once

#include "shell/runtime/context.h"

namespace vanu {

// The single grant of native access: window `vanu`, packaged pages only.
shell::AccessGrant PageAccessGrant();

// Identity, pages, security switches and the access grant.
shell::Config AppConfiguration();

// The configuration together with the packaged assets, the default window
// icon and the debug log. A built-in constant that does not parse ends the process.
shell::Context make_context();

}  // namespace vanu
