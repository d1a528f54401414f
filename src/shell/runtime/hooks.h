// The program's hooks into the running application, seen by the builder that
// takes them and by the state that calls them.
#pragma once

#include <functional>

#include "shell/base/result.h"
#include "shell/runtime/application_handle.h"
#include "shell/runtime/events.h"

namespace shell {

// Runs once, on the main thread, on the loop's first ready event.
using SetupHook = std::function<Result<void>(const AppHandlePtr& app)>;
// Sees every event of the loop on the main thread, after the shell has.
using EventHook = std::function<void(const AppHandlePtr& app, RunEvent event)>;

}  // namespace shell
