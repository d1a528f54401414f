// Whether the engine's web processes run in its sandbox (bubblewrap), decided
// once before the first of them starts. The sandbox needs namespaces that some
// containers and hardened kernels refuse to unprivileged users; there the
// program runs without it only when the user has asked for that with
// VANU_ALLOW_UNSANDBOXED=1, and says so.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace shell::gtk {

enum class EngineSandbox { On, Off };

// Main thread, GTK initialised, before any web process. When the sandbox
// cannot start, the reason goes to standard error and to `debug_log`; without
// the user's leave it is also shown in an "Error" dialog, and once that is
// closed the error is returned, for the start to end on.
Result<EngineSandbox> choose_engine_sandbox(const std::string& product_name,
                                            const std::function<void(std::string_view)>& debug_log);

}  // namespace shell::gtk
