/*
 * Answers the page's `log_msg` call: true means the responder has been settled, false leaves the
 * call untouched for other handlers.
 */
#include "app/commands.h"

#include <string_view>

#include "app/debug_log.h"

namespace vanu {

bool handle_command(shell::Call& call) {
  if (call.command != std::string_view("log_msg")) return false;
  const auto msg = shell::string_argument(call, "msg");
  if (!msg) {
    call.responder->reject(msg.error().message);
    return true;
  }
  DebugLog(msg.value());
  call.responder->resolve(nullptr);
  return true;
}

}  // namespace vanu
