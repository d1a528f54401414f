// Sends the view from the splash page to the remote start page.
#pragma once

#include <chrono>
#include <string_view>

#include "shell/runtime/application_handle.h"

namespace vanu {

// The worker as the set-up hook starts it: 1.8 s, then `StartUrl`.
void startup_navigation_worker(shell::AppHandlePtr app);

// Waits `delay`, looks the main window up, parses `url` and asks the shell to
// navigate there. Writes exactly one log line for the outcome.
void navigate_after(const shell::AppHandlePtr& app, std::chrono::nanoseconds delay,
                    std::string_view url);

}  // namespace vanu
