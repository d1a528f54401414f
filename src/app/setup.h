// The set-up hook: the program's one start-up step inside the running shell.
#pragma once

#include "shell/base/result.h"
#include "shell/runtime/application_handle.h"
#include "shell/runtime/window.h"

namespace vanu {

inline constexpr char kMainWindowLabel[] = "vanu";

// The settings `MainWindow` is built from: the splash page, the page script
// for all frames and the view's three callbacks.
shell::WindowSpec MainWindow();

// Writes the run's first log line, builds `MainWindow` and starts the two
// start-up workers. Its only failures end the process, so it always succeeds.
shell::Result<void> setup(const shell::AppHandlePtr& app);

}  // namespace vanu
