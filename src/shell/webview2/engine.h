// The browser engine shared by every view of the application: started when
// the first window is built, and again if its browser process ends, with the
// per-user data folder, the engine's start arguments and the private schemes.
// A missing runtime is reported to the user here, in the shell's own dialog.
#pragma once

#include <WebView2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/base/result.h"
#include "shell/bridge/access_grant.h"
#include "shell/downloads/given_download_names.h"
#include "shell/load/browser_ends.h"
#include "shell/webview2/com_ptr.h"
#include "shell/webview2/task_window.h"

namespace shell::webview2 {

// The engine's user data folder for the program named `identifier`, in the
// user's local application-data folder.
Result<std::wstring> user_data_folder(const std::string& identifier);

// "if a running instance using the same user data folder exists, and the
// Environment objects have different EnvironmentOptions": the engine's answer
// to the environment's or to a view's creation when another version of the
// program, with other browser arguments, holds the folder.
bool refused_for_other_options(HRESULT result);
// Tells the user that another version runs on the folder; returns `failure`.
Error other_version_running(const Identity& identity, Error failure);

class Engine {
 public:
  // Main thread; serves the message loop until the engine has started.
  // The identity's identifier names the data folder in the local
  // application-data folder. A restart runs from `tasks`, which must outlive
  // the engine.
  static Result<std::unique_ptr<Engine>> start(const Identity& identity, TaskWindow& tasks);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  ICoreWebView2Environment* environment() const { return environment_.get(); }
  // The names given to every view's downloads.
  GivenDownloadNames& downloads() { return downloads_; }

  // The browser process ended under a view of `owner`'s, made in
  // environment `generation`: every view is closed and the environment makes
  // no more. Once, from the loop, for all owners at once, the engine starts
  // again and calls each `rebuild`: once the old browser process has let the
  // user data folder go (BrowserProcessExited), or after a time limit. If it
  // cannot start, or ends again soon after the last end, the user is told
  // and nothing is rebuilt. BrowserEnds decides.
  void browser_ended(const void* owner, unsigned generation, std::function<Result<void>()> rebuild);
  // The environment that views made now belong to.
  unsigned generation() const { return ends_.generation(); }
  // `owner` is gone: its rebuild is not called.
  void forget(const void* owner) { rebuilds_.erase(owner); }
  // A view's creation was refused for another version's options.
  void note_other_options_refusal() { other_options_refused_ = true; }
  bool other_options_refused() const { return other_options_refused_; }

 private:
  using Clock = EngineEndGuard::Clock;

  Engine(Identity identity, TaskWindow& tasks, HWND timer_window)
      : identity_(std::move(identity)), tasks_(tasks), timer_window_(timer_window) {}
  void use(ComPtr<ICoreWebView2Environment> environment);
  void stop_listening();
  HRESULT on_browser_exited(ICoreWebView2BrowserProcessExitedEventArgs* args);
  void carry_out(const BrowserEndSteps& steps);
  void restart();
  void rebuild_views();
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  const Identity identity_;
  TaskWindow& tasks_;
  const HWND timer_window_;  // for the time limit on the folder's release
  ComPtr<ICoreWebView2Environment> environment_;
  // Where BrowserProcessExited is heard: the environment in use.
  ComPtr<ICoreWebView2Environment5> exit_source_;
  EventRegistrationToken exit_token_{};
  std::map<const void*, std::function<Result<void>()>> rebuilds_;
  BrowserEnds ends_;
  GivenDownloadNames downloads_;
  bool other_options_refused_ = false;
};

// The text of the shell's dialog for a missing runtime, titled "Error".
std::wstring runtime_missing_text();

// Tells the user of a failure of the engine or its views, in the same dialog
// (a program started from the desktop has no standard error), and passes the
// failure on.
Error engine_failed(Error failure);

}  // namespace shell::webview2
