/*
 * Starts GTK, holds the shared shell state and runs the main loop. create does the checks that can
 * fail, run installs the event sink and queues start, and start calls the set-up hook before it
 * reports Ready. Events then pass through handle, which gives them to the application's hook and
 * ends the loop after the last window is destroyed.
 */
#include "shell/gtk/app_backend.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "shell/fatal.h"
#include "shell/gtk/callback_boundary.h"
#include "shell/gtk/icon_pixbuf.h"

namespace shell {

Result<std::unique_ptr<AppBackend>> AppBackend::create(Context context, CommandTable commands,
                                                       SetupHook setup, bool message_dialogs) {
  if (auto checked = check_icon(context.default_window_icon); !checked) {
    return Error{"the default window icon: " + checked.error().message};
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    // A display named on the command line wins over the environment; with neither, the message
    // names none.
    const char* display =
        gdk_get_display_arg_name() ? gdk_get_display_arg_name() : g_getenv("DISPLAY");
    return Error{std::string("cannot open display") + (display ? std::string(": ") + display : "")};
  }
  // Before any window: every window built without an icon of its own shows it.
  gtk::set_default_window_icon(context.default_window_icon);
  auto state =
      std::make_shared<gtk::ShellState>(std::move(context), std::move(commands), message_dialogs);
  return std::unique_ptr<AppBackend>(new AppBackend(std::move(state), std::move(setup)));
}

AppBackend::AppBackend(std::shared_ptr<gtk::ShellState> state, SetupHook setup)
    : state_(std::move(state)), setup_(std::move(setup)) {}

void AppBackend::run(EventHook hook) {
  hook_ = std::move(hook);
  // The sink and the idle callback hold a bare pointer to this object, so it must stay alive while
  // the loop runs.
  state_->set_event_sink([this](RunEvent event) { handle(std::move(event)); });
  // Idle callbacks run only inside the main loop, so the set-up hook finds it already running.
  g_idle_add(on_first_idle, this);
  gtk_main();
  // The last window has gone and the hook has seen Exit. Nothing of the shell
  // needs tearing down before the process ends.
  std::exit(0);
}

gboolean AppBackend::on_first_idle(gpointer backend) {
  gtk::at_callback_boundary("the set-up hook",
                            [backend] { static_cast<AppBackend*>(backend)->start(); });
  // Removing the source makes this run once; otherwise set-up would repeat at every idle moment.
  return G_SOURCE_REMOVE;
}

void AppBackend::start() {
  if (setup_) {
    if (auto done = setup_(state_); !done) {
      fatal("error while running setup hook: " + done.error().message);
    }
  }
  handle(Ready{});
}

void AppBackend::handle(RunEvent event) {
  // Worked out first, because the event is moved into the hook below.
  const bool window_destroyed =
      std::holds_alternative<WindowEvent>(event) &&
      std::holds_alternative<Destroyed>(std::get<WindowEvent>(event).event);
  if (hook_) {
    hook_(state_, std::move(event));
  }
  if (window_destroyed && !state_->has_windows()) {
    // Neither event is a WindowEvent, so these nested calls reach the hook but cannot come back to
    // this branch.
    handle(ExitRequested{});
    handle(Exit{});
    state_->dispatcher().stop();
    gtk_main_quit();
  }
}

}  // namespace shell
