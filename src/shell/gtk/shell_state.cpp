/*
 * Keeps the registry of shell windows and passes what happens in them to the event sink. A window
 * enters the registry once `build_window` has constructed it and leaves through `destroyed`, which
 * its own destroy signal calls. The mutex guards lookups from other threads, while building is
 * refused off the main thread. Bridge calls go on with the grant, the command table and the
 * operations set up in the constructor.
 */
#include "shell/gtk/shell_state.h"

#include "shell/fatal.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/shell_operations.h"

namespace shell::gtk {
namespace {

std::string start_uri(std::string_view asset_path) {
  // One leading slash is dropped, so `/index.html` and `index.html` give the same address.
  if (asset_path.starts_with('/')) {
    asset_path.remove_prefix(1);
  }
  return kAssetOrigin + std::string(asset_path);
}

}  // namespace

ShellState::ShellState(Context context, CommandTable commands, bool message_dialogs)
    : main_thread_(std::this_thread::get_id()),
      dispatcher_(std::make_shared<Dispatcher>()),
      commands_(std::move(commands)),
      grant_(context.config.grant),
      web_context_(context.config.identity.identifier, std::move(context.assets)) {
  web_context_.serve_bridge(*this);
  if (message_dialogs) {
    dialogs_.emplace(dispatcher_, main_thread_);
  }
  // Made after `dialogs_` is filled: the operations take a plain pointer into it, or null without
  // dialogs.
  operations_ = make_shell_operations(
      context.config.identity, [this](const std::string& label) { return window_title(label); },
      dialogs_ ? &*dialogs_ : nullptr);
}

std::shared_ptr<Window> ShellState::get_window(std::string_view label) const {
  const std::lock_guard lock(windows_mutex_);
  const auto found = windows_.find(label);
  return found != windows_.end() ? found->second.handle : nullptr;
}

Result<std::shared_ptr<Window>> ShellState::build_window(WindowSpec spec) {
  if (std::this_thread::get_id() != main_thread_) {
    return Error{"windows can only be built on the main thread"};
  }
  if (get_window(spec.label) != nullptr) {
    return Error{"a window labelled `" + spec.label + "` already exists"};
  }
  const std::string label = spec.label;
  const std::string uri = start_uri(spec.asset_path);
  // Built with the mutex free: the constructor shows the window and starts a load, and a handler
  // that asks for `window_label` would lock the same non-recursive mutex. `spec` is moved from
  // here, so the label and address are taken first.
  auto window = std::make_shared<ShellWindow>(web_context_, std::move(spec), uri, *this);
  auto handle = std::make_shared<WindowHandle>(label, dispatcher_, window);
  const std::lock_guard lock(windows_mutex_);
  windows_.emplace(label, Entry{std::move(window), handle});
  return std::shared_ptr<Window>(std::move(handle));
}

MessageDialogs& ShellState::dialogs() {
  if (!dialogs_) {
    fatal("message dialogs were asked for, but the application was built without them");
  }
  return *dialogs_;
}

void ShellState::emit(RunEvent event) {
  if (event_sink_) {
    event_sink_(std::move(event));
  }
}

bool ShellState::close_requested(const std::string& label) {
  auto prevented = std::make_shared<std::atomic<bool>>(false);
  // The sink runs inside `emit`, so a `PreventClose` counts only if used before it returns.
  // Without a sink the flag stays false and the window closes.
  emit(WindowEvent{label, CloseRequested{PreventClose(prevented)}});
  return prevented->load();
}

void ShellState::destroyed(const std::string& label) {
  {
    const std::lock_guard lock(windows_mutex_);
    const auto found = windows_.find(label);
    if (found == windows_.end()) {
      return;
    }
    found->second.handle->mark_gone();
    // Not inside its own destroy handler: the window object goes on the next
    // turn of the loop, which still runs (it stops only after this event).
    static_cast<void>(dispatcher_->dispatch([doomed = std::move(found->second.window)] {}));
    windows_.erase(found);
  }
  // Sent with the lock released and the entry gone: a sink may call `has_windows`, which locks
  // again and no longer counts this window.
  emit(WindowEvent{label, Destroyed{}});
}

std::string ShellState::window_label(WebKitWebView* view) const {
  const std::lock_guard lock(windows_mutex_);
  for (const auto& [label, entry] : windows_) {
    // Matched by pointer. A view outside the registry, such as an engine popup's or one whose
    // window is still being built, gets the empty label.
    if (entry.window && entry.window->view() == view) return label;
  }
  return {};
}

std::optional<std::string> ShellState::window_title(const std::string& label) const {
  const std::lock_guard lock(windows_mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end() || !found->second.window) return std::nullopt;
  return found->second.window->title();
}

void ShellState::dispatch_bridge(BridgeRequest request,
                                 std::shared_ptr<InvokeResponder> responder) {
  dispatch_bridge_call(grant_, commands_, operations_, std::move(request), std::move(responder));
}

bool ShellState::has_windows() const {
  const std::lock_guard lock(windows_mutex_);
  return !windows_.empty();
}

}  // namespace shell::gtk
