// A message-only window: how the main loop hands messages (posted tasks,
// timers, the system's notices) to an object of the backend.
#pragma once

#include <windows.h>

#include "shell/base/result.h"

namespace shell::webview2 {

// A new message-only window of the class `class_name`, registered with
// `procedure` on first use. `what` names it in the error.
Result<HWND> create_message_window(const wchar_t* class_name, WNDPROC procedure, const char* what);

}  // namespace shell::webview2
