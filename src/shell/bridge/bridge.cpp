/*
 * Turns a call's bytes into JSON where they parse, then offers the call to the command table or to
 * the shell's operations, as the route says. An empty handler or a false return ends in a
 * not-found rejection.
 */
#include "shell/bridge/bridge.h"

namespace shell {
namespace {

InvokeBody parse_body(const BridgeCall& call) {
  if (call.raw_body) return call.body;
  auto json = nlohmann::json::parse(call.body.begin(), call.body.end(), nullptr,
                                    /*allow_exceptions=*/false);
  // Text that is not JSON reaches the command as bytes, which it cannot read keys from.
  if (json.is_discarded()) return call.body;
  return json;
}

}  // namespace

void route_bridge_call(AccessDecision::Route route, const CommandTable& commands,
                       const ShellOperations& operations, BridgeCall call,
                       std::shared_ptr<InvokeResponder> responder) {
  if (route == AccessDecision::Route::ToCommandTable) {
    Invoke invoke{call.command, parse_body(call), responder};
    if (!commands || !commands(invoke)) responder->reject(not_found(call.command));
    return;
  }
  const auto body = parse_body(call);
  // Operations take JSON only, so a body that stayed bytes reaches them as an empty object, with
  // no keys to find.
  const auto* args = std::get_if<nlohmann::json>(&body);
  const nlohmann::json empty = nlohmann::json::object();
  if (!operations ||
      !operations(call.command, args ? *args : empty, call.window_label, responder)) {
    responder->reject(not_found(call.command));
  }
}

}  // namespace shell
