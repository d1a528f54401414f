// The GTK side of App: initialises GTK, owns the shell's state and runs the
// main loop until the last shell window has gone.
#pragma once

#include <memory>

#include "shell/app.h"
#include "shell/gtk/shell_state.h"

namespace shell {

class AppBackend {
 public:
  // Main thread. Fails when GTK cannot start, for instance without a display.
  static Result<std::unique_ptr<AppBackend>> create(Context context, CommandTable commands,
                                                    SetupHook setup, bool message_dialogs);
  AppBackend(const AppBackend&) = delete;
  AppBackend& operator=(const AppBackend&) = delete;

  [[noreturn]] void run(EventHook hook);

 private:
  AppBackend(std::shared_ptr<gtk::ShellState> state, SetupHook setup);

  static gboolean on_first_idle(gpointer backend);
  void start();
  void handle(RunEvent event);

  const std::shared_ptr<gtk::ShellState> state_;
  SetupHook setup_;
  EventHook hook_;
};

}  // namespace shell
