/*
 * Joins the public App and AppBuilder to the GTK backend. The builder's chainable setters collect
 * options, build hands them to AppBackend::create, and the resulting App owns the backend and
 * forwards run to it.
 */
#include "shell/app.h"

#include "shell/gtk/app_backend.h"

namespace shell {

App::App(std::unique_ptr<AppBackend> backend) : backend_(std::move(backend)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

void App::run(EventHook hook) {
  backend_->run(std::move(hook));
}

AppBuilder& AppBuilder::add_message_dialogs() {
  message_dialogs_ = true;
  return *this;
}

AppBuilder& AppBuilder::set_command_table(CommandTable table) {
  command_table_ = std::move(table);
  return *this;
}

AppBuilder& AppBuilder::set_setup_hook(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

Result<App> AppBuilder::build(Context context) {
  // The command table and set-up hook are moved out, so a builder serves for one build.
  auto backend = AppBackend::create(std::move(context), std::move(command_table_),
                                    std::move(setup_hook_), message_dialogs_);
  if (!backend) {
    return backend.error();
  }
  return App(std::move(backend).value());
}

}  // namespace shell
