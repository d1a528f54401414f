// vanu: a desktop window around one remote mobile-style web site.

#include <cstddef>
#include <optional>

#include "app/commands.h"
#include "app/configuration.h"
#include "app/debug_log.h"
#include "app/exit_confirmation.h"
#include "app/setup.h"
#include "shell/base/fatal.h"
#include "shell/os/threads.h"
#include "shell/runtime/application.h"
#include "shell/runtime/backend.h"

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

}  // namespace

#ifdef _WIN32
// The Unicode entry point of a Windows program; it reads no arguments either.
int wmain() {
#else
int main() {
#endif
  shell::route_unexpected_errors_to_fatal();

  shell::AppBuilder builder;
  builder.add_message_dialogs().set_commands(vanu::handle_command).set_setup_hook(vanu::setup);

  // The context is built on a thread with a large stack while this one waits.
  std::optional<shell::Context> context;
  if (!shell::run_on_thread_with_stack(kContextThreadStack, "vanu-context",
                                       [&context] { context = vanu::make_context(); })) {
    shell::fatal("unable to create thread with 8MiB stack");
  }

  auto app = builder.build(std::move(*context), shell::create_backend);
  if (!app) shell::fatal("error while running vanu application: " + app.error().message);
  std::move(app).value().run(vanu::on_app_event);
}
