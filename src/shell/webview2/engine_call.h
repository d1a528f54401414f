// Waiting for the engine's asynchronous calls on the main thread, and the
// text of their failures.
#pragma once

#include <windows.h>

#include <string>

#include "shell/result.h"

namespace shell::webview2 {

// One asynchronous call, shared with its completion handler, which the
// engine may keep beyond the wait.
struct Completion {
  bool done = false;
  HRESULT result = E_PENDING;
};

// "0x80070002"
std::string hresult_text(HRESULT result);

// Serves the message loop until the call that returned `started` has
// completed; the error names `what` and the failure.
Result<void> wait_for(const char* what, HRESULT started, const Completion& completion);

}  // namespace shell::webview2
