/*
 * Picks one handler by route and rejects the call if that handler is empty or returns false.
 */
#include "shell/bridge/call_routing.h"

namespace shell {

void route_call(AccessDecision::Route route, const CommandHandler& commands,
                const ShellOperations& operations, Call call) {
  const bool handled = route == AccessDecision::Route::ToProgramCommand
                           ? commands && commands(call)
                           : operations && operations(call);
  // Handlers get the call by reference, so one that returns false must leave its responder in
  // place.
  if (!handled) call.responder->reject(not_found(call.command));
}

}  // namespace shell
