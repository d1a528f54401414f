// Assembling and running the application. The builder and run are for the main
// thread; everything else reaches the application through its AppHandle.
#pragma once

#include <functional>
#include <memory>

#include "shell/base/result.h"
#include "shell/bridge/bridge_endpoint.h"
#include "shell/bridge/call.h"
#include "shell/runtime/backend.h"
#include "shell/runtime/context.h"
#include "shell/runtime/hooks.h"

namespace shell {

class AppState;

class App {
 public:
  // `state` is null for a start handed over to an instance that already runs.
  explicit App(std::shared_ptr<AppState> state);

  // Hands the main thread to the event loop. The process exits with code 0
  // from inside the loop once the last window has closed, and at once when
  // the start was handed over.
  [[noreturn]] void run(EventHook hook);

 private:
  std::shared_ptr<AppState> state_;
};

class AppBuilder {
 public:
  AppBuilder& add_message_dialogs();
  AppBuilder& set_commands(CommandHandler commands);
  AppBuilder& set_setup_hook(SetupHook hook);
  // `make_backend` starts the platform; the entry point names the one it links.
  Result<App> build(Context context, BackendFactory make_backend);

 private:
  bool message_dialogs_ = false;
  CommandHandler commands_;
  SetupHook setup_hook_;
};

}  // namespace shell
