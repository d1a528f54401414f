// The shared, thread-safe handle to the running application. Copies of the
// shared_ptr are the clones that workers own.
#pragma once

#include <memory>
#include <string_view>

#include "shell/base/message_dialogs.h"
#include "shell/base/result.h"
#include "shell/runtime/window.h"

namespace shell {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Any thread. The window whose browser views all carry `label`, or null once
  // it is gone.
  virtual std::shared_ptr<Window> get_window(std::string_view label) const = 0;

  // Main thread only. When it returns, the window is on the screen and its view
  // has begun to load the page.
  virtual Result<std::shared_ptr<Window>> build_window(WindowSpec spec) = 0;

  // Any thread. Present whenever the application was built with it.
  virtual MessageDialogs& dialogs() = 0;
};

using AppHandlePtr = std::shared_ptr<AppHandle>;

}  // namespace shell
