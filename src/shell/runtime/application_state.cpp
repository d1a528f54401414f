/*
 * Builds the running application and drives its life. create() starts the backend and connects the
 * dispatcher, dialogs and bridge to it; run() queues the set-up and enters the loop; native
 * windows then report back through close_requested and destroyed, whose events handle() passes to
 * the hook. Other threads may look windows up, so the registry is guarded by windows_mutex_. That
 * mutex is not recursive, and it must not be held when handle() is called, because that path takes
 * it again.
 */
#include "shell/runtime/application_state.h"

#include <cstdlib>

#include "shell/base/fatal.h"
#include "shell/base/origins.h"
#include "shell/bridge/page_bridge_script.h"
#include "shell/bridge/shell_operations.h"

namespace shell {

Result<std::shared_ptr<AppState>> AppState::create(Context context, BackendFactory make_backend,
                                                   CommandHandler commands, SetupHook setup,
                                                   bool message_dialogs) {
  // Checked before make_backend, so a bad icon fails the build without starting the platform.
  if (auto checked = check_icon(context.default_window_icon); !checked) {
    return Error{"the default window icon: " + checked.error().message};
  }
  std::shared_ptr<AppState> state(new AppState(std::move(setup)));
  // These copies have to be taken before context is moved into make_backend; the bridge needs them
  // afterwards.
  Identity identity = context.config.identity;
  AccessGrant grant = context.config.grant;
  FailureLog failure_log = context.debug_log;
  auto started = make_backend(std::move(context), *state);
  if (!started) {
    return started.error();
  }
  // A success holding a null pointer, distinct from an error: App::run sees the null and exits
  // with code 0.
  if (std::holds_alternative<HandedOver>(started.value())) {
    return std::shared_ptr<AppState>();
  }
  state->backend_ = std::get<std::unique_ptr<Backend>>(std::move(started).value());
  // The dispatcher wakes the loop through a raw pointer to the backend, which the state owns, so
  // the backend has to stay alive for as long as anything is dispatched.
  state->dispatcher_ =
      std::make_shared<Dispatcher>([backend = state->backend_.get()](std::function<void()> wakeup) {
        backend->post(std::move(wakeup));
      });
  if (message_dialogs) {
    state->dialogs_.emplace(*state->backend_, state->dispatcher_, state->main_thread_);
  }
  ShowDialog show_dialog;
  if (state->dialogs_) {
    // Points into the state's own optional, so dialogs_ must not be reset or emplaced again once
    // the bridge holds this callback. Without dialogs, show_dialog stays empty.
    show_dialog = [dialogs = &*state->dialogs_](const MessageDialog& dialog,
                                                std::function<void(bool ok)> answered) {
      dialogs->show(dialog, std::move(answered));
    };
  }
  // The state outlives its operations: both live until the process ends.
  state->bridge_.emplace(
      std::move(grant), std::move(commands),
      make_shell_operations(
          std::move(identity),
          [raw = state.get()](const std::string& label) { return raw->window_title(label); },
          std::move(show_dialog)),
      std::move(failure_log));
  return state;
}

// The thread that constructs the state counts as the main thread from then on; build_window
// compares against this id.
AppState::AppState(SetupHook setup)
    : main_thread_(std::this_thread::get_id()), setup_(std::move(setup)) {}

std::shared_ptr<Window> AppState::get_window(std::string_view label) const {
  const std::lock_guard lock(windows_mutex_);
  const auto found = windows_.find(label);
  return found != windows_.end() ? found->second.handle : nullptr;
}

Result<std::shared_ptr<Window>> AppState::build_window(WindowSpec spec) {
  if (std::this_thread::get_id() != main_thread_) {
    return Error{"windows can only be built on the main thread"};
  }
  // The lock is dropped between this check and the emplace below. The label still cannot be taken
  // in between by another thread, since only the main thread gets this far.
  if (get_window(spec.label) != nullptr) {
    return Error{"a window labelled `" + spec.label + "` already exists"};
  }
  // The bridge script runs before the window's own scripts in every frame. It
  // acts only in the packaged pages; what keeps every other page out is the
  // endpoint's origin gate.
  spec.initialization_scripts.insert(spec.initialization_scripts.begin(), page_bridge_script());
  auto window = backend_->create_window(spec, asset_url(spec.asset_path), *this);
  if (!window) {
    return window.error();
  }
  std::shared_ptr<NativeWindow> native = std::move(window).value();
  auto handle = std::make_shared<WindowHandle>(spec.label, dispatcher_, native);
  const std::lock_guard lock(windows_mutex_);
  windows_.emplace(spec.label, Entry{std::move(native), handle});
  return std::shared_ptr<Window>(std::move(handle));
}

MessageDialogs& AppState::dialogs() {
  if (!dialogs_) {
    fatal("message dialogs were asked for, but the application was built without them");
  }
  return *dialogs_;
}

// The flag is shared with the event's PreventClose and read as soon as handle() returns, so a
// decision the hook leaves for later comes too late. With no hook set, the window closes.
bool AppState::close_requested(const std::string& label) {
  auto prevented = std::make_shared<std::atomic<bool>>(false);
  handle(WindowEvent{label, CloseRequested{PreventClose(prevented)}});
  return prevented->load();
}

void AppState::destroyed(const std::string& label) {
  {
    // This scope ends before handle() runs: has_windows() locks the same mutex, and the hook may
    // call get_window(). A label that is not registered, such as one reported twice, returns early
    // and raises no event.
    const std::lock_guard lock(windows_mutex_);
    const auto found = windows_.find(label);
    if (found == windows_.end()) {
      return;
    }
    found->second.handle->mark_gone();
    // Not inside its own destroy handler: the window object goes on the next
    // turn of the loop. After the last window the loop has no next turn and
    // the process exits with the object still held, which costs nothing.
    static_cast<void>(dispatcher_->dispatch([doomed = std::move(found->second.window)] {}));
    windows_.erase(found);
  }
  handle(WindowEvent{label, Destroyed{}});
}

std::optional<std::string> AppState::window_title(const std::string& label) const {
  const std::lock_guard lock(windows_mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end() || !found->second.window) return std::nullopt;
  return found->second.window->title();
}

void AppState::answer_bridge(BridgeRequest request, BridgeSink sink) {
  bridge_->answer(std::move(request), std::move(sink));
}

bool AppState::has_windows() const {
  const std::lock_guard lock(windows_mutex_);
  return !windows_.empty();
}

void AppState::run(EventHook hook) {
  hook_ = std::move(hook);
  // The hook is stored before this, as start() already sends Ready through it. The task waits in
  // the dispatcher until the loop runs.
  if (!dispatcher_->dispatch([this] { start(); })) {
    fatal("the event loop refused its first task");
  }
  backend_->run();
  // The last window has gone and the hook has seen Exit. Nothing of the shell
  // needs tearing down before the process ends.
  std::exit(0);
}

// Set-up comes before Ready, so windows it builds are registered by the time the hook sees that
// event.
void AppState::start() {
  if (setup_) {
    if (auto done = setup_(shared_from_this()); !done) {
      fatal("error while running setup hook: " + done.error().message);
    }
  }
  handle(Ready{});
}

void AppState::handle(RunEvent event) {
  // Worked out first because the event is moved into the hook below.
  const bool window_destroyed =
      std::holds_alternative<WindowEvent>(event) &&
      std::holds_alternative<Destroyed>(std::get<WindowEvent>(event).event);
  if (hook_) {
    hook_(shared_from_this(), std::move(event));
  }
  // Asked after the hook has returned, so a window built in response to Destroyed keeps the
  // program running. With two windows, the first to go raises only Destroyed; the second raises
  // Destroyed, ExitRequested and Exit, and then the loop is told to quit. The nested calls are not
  // window events, so they go no deeper.
  if (window_destroyed && !has_windows()) {
    handle(ExitRequested{});
    handle(Exit{});
    dispatcher_->stop();
    backend_->quit();
  }
}

}  // namespace shell
