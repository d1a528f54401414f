#include "shell/webview2/webview2_backend.h"

#include <objbase.h>
#include <windows.h>

#include "shell/os/threads.h"
#include "shell/webview2/message_dialog.h"
#include "shell/webview2/shell_window.h"

namespace shell::webview2 {

Result<std::unique_ptr<Backend>> Webview2Backend::create(Context context, BackendHost& host,
                                                         Views views,
                                                         std::unique_ptr<ProfileClaim> claim) {
  // The engine's objects live in this thread's single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) {
    return Error{"COM could not be initialised on the main thread: " +
                 std::to_string(static_cast<long>(com))};
  }
  auto tasks = TaskWindow::create();
  if (!tasks) return tasks.error();
  return std::unique_ptr<Backend>(new Webview2Backend(std::move(context), host, views,
                                                      std::move(claim), std::move(tasks).value()));
}

Webview2Backend::Webview2Backend(Context context, BackendHost& host, Views views,
                                 std::unique_ptr<ProfileClaim> claim,
                                 std::unique_ptr<TaskWindow> tasks)
    : context_(std::move(context)),
      host_(host),
      views_(views),
      claim_(std::move(claim)),
      tasks_(std::move(tasks)) {}

Result<std::unique_ptr<NativeWindow>> Webview2Backend::create_window(const WindowSpec& spec,
                                                                     const std::string& url,
                                                                     WindowObserver& observer) {
  if (views_ == Views::Engine && !engine_) {
    auto engine = Engine::start(context_.config.identity, *tasks_);
    if (!engine) return engine.error();
    engine_ = std::move(engine).value();
  }
  auto window = ShellWindow::create(
      spec, url, context_.default_window_icon, engine_.get(),
      {assets_, host_, spec.label, context_.debug_log, context_.config.log_service_origin},
      observer);
  if (!window) {
    if (!engine_) return window.error();
    if (engine_->other_options_refused()) {
      return other_version_running(context_.config.identity, window.error());
    }
    return engine_failed(window.error());
  }
  return std::unique_ptr<NativeWindow>(std::move(window).value());
}

void Webview2Backend::post(std::function<void()> task) {
  tasks_->post(std::move(task));
}

// The box blocks a thread of its own, never the loop; the answer comes back
// to the loop. If no thread can be had, the answer goes at once: not OK.
void Webview2Backend::show_dialog(const MessageDialog& dialog, DialogAnswer answer) {
  const std::uint64_t number = ++last_dialog_;
  pending_answers_.emplace(number, std::move(answer));
  // The box may outlive the backend: its thread holds the door, not the
  // window, and an answer that finds it closed is dropped there.
  const bool started = spawn_detached([this, dialog, number, door = tasks_->door()] {
    const bool ok = show_message_box(dialog);
    door->post([this, number, ok] {
      if (auto pending = pending_answers_.extract(number)) pending.mapped().give(ok);
    });
  });
  if (!started) pending_answers_.erase(number);
}

void Webview2Backend::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Webview2Backend::quit() {
  PostQuitMessage(0);
}

}  // namespace shell::webview2
