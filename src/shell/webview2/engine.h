// The browser engine shared by every view of the application: started when
// the first window is built, and again if its browser process ends, with the
// per-user data folder, the engine's start arguments and the private schemes.
// A missing runtime is reported to the user here, in the shell's own dialog.
#pragma once

#include <WebView2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/base/result.h"
#include "shell/webview2/com_ptr.h"
#include "shell/webview2/task_window.h"

namespace shell::webview2 {

class Engine {
 public:
  // Main thread; serves the message loop until the engine has started.
  // `identifier` names the data folder in the local application-data folder.
  // A restart runs from `tasks`, which must outlive the engine.
  static Result<std::unique_ptr<Engine>> start(const std::string& identifier, TaskWindow& tasks);

  ICoreWebView2Environment* environment() const { return environment_.get(); }

  // The browser process ended under a view of `owner`'s: every view is
  // closed and the environment makes no more. Once, from the loop, for all
  // owners at once, the engine starts again and calls each `rebuild`. If it
  // cannot start, or ends again soon after a restart, the user is told and
  // nothing is rebuilt.
  void browser_ended(const void* owner, std::function<Result<void>()> rebuild);
  // `owner` is gone: its rebuild is not called.
  void forget(const void* owner) { rebuilds_.erase(owner); }

 private:
  using Clock = std::chrono::steady_clock;

  Engine(std::string identifier, TaskWindow& tasks, ComPtr<ICoreWebView2Environment> environment)
      : identifier_(std::move(identifier)), tasks_(tasks), environment_(std::move(environment)) {}
  void restart();

  const std::string identifier_;
  TaskWindow& tasks_;
  ComPtr<ICoreWebView2Environment> environment_;
  std::map<const void*, std::function<Result<void>()>> rebuilds_;
  bool restart_posted_ = false;
  bool given_up_ = false;
  std::optional<Clock::time_point> restarted_at_;
};

// The text of the shell's dialog for a missing runtime, titled "Error".
std::wstring runtime_missing_text();

// Tells the user of a failure of the engine or its views, in the same dialog
// (a program started from the desktop has no standard error), and passes the
// failure on.
Error engine_failed(Error failure);

}  // namespace shell::webview2
