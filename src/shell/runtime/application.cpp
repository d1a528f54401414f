#include "shell/runtime/application.h"

#include <cstdlib>

#include "shell/runtime/application_state.h"

namespace shell {

App::App(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

void App::run(EventHook hook) {
  if (!state_) {
    // The running instance has taken this start over: nothing of the program
    // runs here, not even its set-up.
    std::exit(0);
  }
  state_->run(std::move(hook));
}

AppBuilder& AppBuilder::add_message_dialogs() {
  message_dialogs_ = true;
  return *this;
}

AppBuilder& AppBuilder::set_commands(CommandHandler commands) {
  commands_ = std::move(commands);
  return *this;
}

AppBuilder& AppBuilder::set_setup_hook(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

Result<App> AppBuilder::build(Context context, BackendFactory make_backend) {
  auto state = AppState::create(std::move(context), make_backend, std::move(commands_),
                                std::move(setup_hook_), message_dialogs_);
  if (!state) {
    return state.error();
  }
  return App(std::move(state).value());
}

}  // namespace shell
