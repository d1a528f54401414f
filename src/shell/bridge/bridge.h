// The page bridge's routing: a call that the access list let through goes to
// the program's command table or to one of the shell's operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/bridge/invoke.h"
#include "shell/bridge/page_access.h"
#include "shell/bridge/shell_operations.h"

namespace shell {

// A call with its body, as the endpoint read it.
struct BridgeCall {
  std::string command;
  std::string window_label;
  bool raw_body = false;  // the page sent bytes instead of JSON arguments
  std::vector<std::uint8_t> body;
};

// Hands `call` to where `route` says (never Refused); a call that nothing
// handles is refused as not found. Every path answers through `responder` once.
void route_bridge_call(AccessDecision::Route route, const CommandTable& commands,
                       const ShellOperations& operations, BridgeCall call,
                       std::shared_ptr<InvokeResponder> responder);

}  // namespace shell
