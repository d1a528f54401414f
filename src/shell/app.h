// Assembling and running the application. The builder and run are for the main
// thread; everything else reaches the application through its AppHandle.
#pragma once

#include <functional>
#include <memory>

#include "shell/app_handle.h"
#include "shell/config.h"
#include "shell/events.h"
#include "shell/invoke.h"
#include "shell/result.h"

namespace shell {

// Runs once, on the main thread, on the loop's first ready event.
using SetupHook = std::function<Result<void>(const AppHandlePtr& app)>;
// Sees every event of the loop on the main thread, after the shell has.
using EventHook = std::function<void(const AppHandlePtr& app, RunEvent event)>;

class AppState;

class App {
 public:
  explicit App(std::shared_ptr<AppState> state);

  // Hands the main thread to the event loop. The process exits with code 0
  // from inside the loop once the last window has closed.
  [[noreturn]] void run(EventHook hook);

 private:
  std::shared_ptr<AppState> state_;
};

class AppBuilder {
 public:
  AppBuilder& add_message_dialogs();
  AppBuilder& set_command_table(CommandTable table);
  AppBuilder& set_setup_hook(SetupHook hook);
  Result<App> build(Context context);

 private:
  bool message_dialogs_ = false;
  CommandTable command_table_;
  SetupHook setup_hook_;
};

}  // namespace shell
