// Waiting on the main thread for the engine's asynchronous completions while
// the window and the rest of the loop stay served.
#pragma once

#include <functional>

namespace shell::webview2 {

// Dispatches messages until `done()` holds. False when the loop was asked to
// quit meanwhile; the quit request is left for the outer loop.
bool pump_messages_until(const std::function<bool()>& done);

}  // namespace shell::webview2
