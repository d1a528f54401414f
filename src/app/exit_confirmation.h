// Asks the user before the main window closes.
#pragma once

#include <atomic>

#include "shell/runtime/application_handle.h"
#include "shell/runtime/events.h"

namespace vanu {

// Set once, after the user has confirmed quitting; never cleared.
extern std::atomic<bool> ExitConfirmed;

// The application-event hook. Holds back every close request of the main
// window until the user has confirmed, and starts one confirmation worker per
// held-back request. Every other event passes untouched.
void on_app_event(const shell::AppHandlePtr& app, shell::RunEvent event);

// The confirmation worker: shows the quit dialog and waits; on OK, sets
// `ExitConfirmed` and then asks the shell to close the window.
void confirm_exit(const shell::AppHandlePtr& app);

}  // namespace vanu
