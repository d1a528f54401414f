#include "app/exit_confirmation.h"

#include <string_view>

#include "app/setup.h"
#include "shell/base/fatal.h"
#include "shell/os/threads.h"

namespace vanu {

std::atomic<bool> ExitConfirmed{false};

void on_app_event(const shell::AppHandlePtr& app, shell::RunEvent event) {
  auto* window_event = std::get_if<shell::WindowEvent>(&event);
  if (window_event == nullptr || window_event->label != std::string_view(kMainWindowLabel)) return;
  auto* close = std::get_if<shell::CloseRequested>(&window_event->event);
  if (close == nullptr) return;
  if (ExitConfirmed.load()) return;  // confirmed: the close goes ahead

  close->api.prevent_close();
  if (!shell::spawn_detached([app] { confirm_exit(app); })) {
    shell::fatal("failed to spawn thread");
  }
}

void confirm_exit(const shell::AppHandlePtr& app) {
  const auto window = app->get_window(kMainWindowLabel);
  if (!window) return;
  const bool confirmed = app->dialogs().show_and_wait({
      .message = "确定要退出瓦努吗？",
      .title = "退出瓦努",
      .kind = shell::MessageDialog::Kind::Info,
      .buttons = shell::MessageDialog::Buttons::OkCancel,
  });
  if (!confirmed) return;
  // The flag must be set before the close request comes back to the hook.
  ExitConfirmed.store(true);
  // A failed close leaves the flag set, so the next close goes through unasked.
  (void)window->close();
}

}  // namespace vanu
