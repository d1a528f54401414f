// The Win32 + WebView2 backend: the thread's message loop, one engine shared
// by every view, and shell windows built on it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/assets/asset_server.h"
#include "shell/bridge/bridge_key.h"
#include "shell/runtime/backend.h"
#include "shell/webview2/engine.h"
#include "shell/webview2/profile_claim.h"
#include "shell/webview2/task_window.h"

namespace shell::webview2 {

class Webview2Backend final : public Backend {
 public:
  enum class Views { Engine, None };

  // Main thread. With Views::None, windows are built without their view:
  // for tests of everything around the engine. `claim` is held for the
  // backend's life: none where a test runs without the engine.
  static Result<std::unique_ptr<Backend>> create(Context context, BackendHost& host, Views views,
                                                 std::unique_ptr<ProfileClaim> claim = nullptr);
  Webview2Backend(const Webview2Backend&) = delete;
  Webview2Backend& operator=(const Webview2Backend&) = delete;

  Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                      const std::string& url,
                                                      WindowObserver& observer) override;
  void post(std::function<void()> task) override;
  void show_dialog(const MessageDialog& dialog, DialogAnswer answer) override;
  void run() override;
  void quit() override;

 private:
  Webview2Backend(Context context, BackendHost& host, Views views,
                  std::unique_ptr<ProfileClaim> claim, std::unique_ptr<TaskWindow> tasks);

  const Context context_;
  AssetServer assets_{context_.assets, bridge_key_markup()};  // answers every view's packaged pages
  BackendHost& host_;
  const Views views_;
  const std::unique_ptr<ProfileClaim> claim_;
  const std::unique_ptr<TaskWindow> tasks_;
  // Started with the first window, so that a missing runtime is reported
  // when the window is built.
  std::unique_ptr<Engine> engine_;
  // The answers of the boxes still up, by number. They never leave the main
  // thread: a box's thread sends back only its number and the answer, so an
  // answer that cannot be posted is not given on that thread; it goes with
  // the backend, on the main thread, as false.
  std::map<std::uint64_t, DialogAnswer> pending_answers_;
  std::uint64_t last_dialog_ = 0;
};

}  // namespace shell::webview2
