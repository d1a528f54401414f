// The page bridge's routing: a call that the access decision let through goes to
// the program's commands or to one of the shell's operations.
#pragma once

#include "shell/bridge/call.h"
#include "shell/bridge/page_access.h"
#include "shell/bridge/shell_operations.h"

namespace shell {

// Hands `call` to where `route` says (never Refused); a call that nothing
// handles is refused as not found. Every path answers through its responder once.
void route_call(AccessDecision::Route route, const CommandHandler& commands,
                const ShellOperations& operations, Call call);

}  // namespace shell
