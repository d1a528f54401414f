// The origin a bridge request comes from, as far as its engine vouches for it.
#pragma once

#include <optional>
#include <string>

#include "shell/bridge/bridge_request.h"

namespace shell {

// The engine's Origin header when it sent one. Without one, the packaged
// pages' origin only for a script's POST to an engine that checks the
// registration's allowed origins itself: "POST requests always contain an
// Origin header", which the report may not show yet. Never for a document or
// anything else: "No-origin requests ... such as link navigations ... are
// always allowed", so a remote page's form posts with none.
std::optional<std::string> caller_origin(const BridgeRequest& request);

}  // namespace shell
