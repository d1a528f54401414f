// The fail-fast path: one line to standard error, then an abort with no
// unwinding and no exit handlers.
#pragma once

#include <string_view>

namespace shell {

[[noreturn]] void fatal(std::string_view message);

// Routes std::terminate, and so every exception that escapes a thread, to fatal().
void route_unexpected_errors_to_fatal();

}  // namespace shell
