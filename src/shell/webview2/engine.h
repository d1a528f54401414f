// The browser engine shared by every view of the application: started once,
// when the first window is built, with the per-user data folder, the engine's
// start arguments and the private schemes. A missing runtime is reported to
// the user here, in the shell's own dialog.
#pragma once

#include <WebView2.h>

#include <memory>
#include <string>

#include "shell/runtime/result.h"
#include "shell/webview2/com_ptr.h"

namespace shell::webview2 {

class Engine {
 public:
  // Main thread; serves the message loop until the engine has started.
  // `identifier` names the data folder in the local application-data folder.
  static Result<std::unique_ptr<Engine>> start(const std::string& identifier);

  ICoreWebView2Environment* environment() const { return environment_.get(); }

 private:
  explicit Engine(ComPtr<ICoreWebView2Environment> environment)
      : environment_(std::move(environment)) {}

  ComPtr<ICoreWebView2Environment> environment_;
};

// The text of the shell's dialog for a missing runtime, titled "Error".
std::wstring runtime_missing_text();

// Tells the user of a failure of the engine or its views, in the same dialog
// (a program started from the desktop has no standard error), and passes the
// failure on.
Error engine_failed(Error failure);

}  // namespace shell::webview2
