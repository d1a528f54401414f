/*
 * Passes on a reported origin unchanged, and infers the packaged pages' origin only when method,
 * context and engine check all agree.
 */
#include "shell/bridge/caller_origin.h"

#include "shell/base/origins.h"

namespace shell {

std::optional<std::string> caller_origin(const BridgeRequest& request) {
  if (request.origin) return request.origin;
  if (request.method == "POST" && request.context == RequestContext::ScriptFetch &&
      request.engine_checks_script_origins) {
    return std::string(kLocalOrigin);
  }
  return std::nullopt;
}

}  // namespace shell
