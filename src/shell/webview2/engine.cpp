#include "shell/webview2/engine.h"

#include <shlobj.h>

#include <memory>
#include <vector>

#include "shell/base/callback_boundary.h"
#include "shell/base/origins.h"
#include "shell/os/windows/wide_text.h"
#include "shell/start_checks/second_start.h"
#include "shell/webview2/com_object.h"
#include "shell/webview2/engine_call.h"
#include "shell/webview2/engine_loader.h"
#include "shell/webview2/environment_options.h"
#include "shell/webview2/message_dialog.h"
#include "shell/webview2/message_window.h"

namespace shell::webview2 {
namespace {

constexpr wchar_t kBrowserArguments[] =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    L"--autoplay-policy=no-user-gesture-required";
constexpr char kRuntimeMissing[] = "the WebView2 Runtime was not found";
// How long the old browser process may hold the user data folder after its
// end before the engine is started again all the same.
constexpr UINT kFolderReleaseLimitMs = 10000;
constexpr UINT_PTR kFolderReleaseTimer = 1;
constexpr wchar_t kClassName[] = L"VanuShellEngine";

void show_error(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

Error runtime_missing() {
  show_error(runtime_missing_text());
  return Error{kRuntimeMissing};
}

std::vector<SchemeRegistration> private_schemes() {
  const auto local_origin = windows::to_wide(kLocalOrigin).value();
  // The packaged pages: a secure origin of their own, with the bridge under
  // it. "AllowedOrigins must be set for even for same origin POST requests":
  // their own origin, and no other, may send it requests with an Origin.
  return {{windows::to_wide(kAssetScheme).value(), {local_origin}}};
}

}  // namespace

Result<std::wstring> user_data_folder(const std::string& identifier) {
  PWSTR base = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base);
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(base, CoTaskMemFree);
  const auto name = windows::to_wide(identifier);
  if (FAILED(found) || !name) {
    return Error{"the local application-data folder could not be found: " + hresult_text(found)};
  }
  return std::wstring(owned.get()) + L"\\" + *name;
}

std::wstring runtime_missing_text() {
  return L"The Microsoft Edge WebView2 Runtime was not found on this computer.\n\n"
         L"Download it from https://developer.microsoft.com/microsoft-edge/webview2/ and "
         L"install it, then start the program again.\n\n"
         L"If the WebView2 Runtime is installed, it may have been installed for another user "
         L"account only.";
}

Error engine_failed(Error failure) {
  // A message that is not UTF-8 is shown as far as it converts.
  show_error(L"The browser engine could not be started.\n\n" +
             windows::to_wide(failure.message).value_or(L"?"));
  return failure;
}

bool refused_for_other_options(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
}

// Another version of the program, with other browser arguments, that no later
// start of this version can hand over to.
Error other_version_running(const Identity& identity, Error failure) {
  show_message_box({.message = other_version_running_text(identity.product_name),
                    .title = "Error",
                    .kind = MessageDialog::Kind::Error});
  return Error{"another version holds the user data folder with other options: " + failure.message};
}

namespace {

Result<ComPtr<ICoreWebView2Environment>> create_environment(const Identity& identity) {
  auto loader = EngineLoader::load();
  if (!loader) return engine_failed(loader.error());
  if (!loader.value().installed_runtime()) return runtime_missing();
  auto folder = user_data_folder(identity.identifier);
  if (!folder) return engine_failed(folder.error());

  auto outcome = std::make_shared<CompletionWith<ICoreWebView2Environment>>();
  const auto created =
      record_completion<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, outcome);
  const auto options = make_environment_options(kBrowserArguments, private_schemes());
  const HRESULT started =
      loader.value().create_environment(folder.value(), options.get(), created.get());
  const auto waited = wait_for("creating the WebView2 environment", started, *outcome);
  // The loader reports a runtime that went away since the check as a missing file.
  const HRESULT result = FAILED(started) ? started : outcome->result;
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return runtime_missing();
  if (refused_for_other_options(result)) {
    return other_version_running(identity, Error{hresult_text(result)});
  }
  if (!waited) return engine_failed(waited.error());
  if (!outcome->value) return engine_failed(Error{"the WebView2 environment was not created"});
  return std::move(outcome->value);
}

}  // namespace

Result<std::unique_ptr<Engine>> Engine::start(const Identity& identity, TaskWindow& tasks) {
  auto environment = create_environment(identity);
  if (!environment) return environment.error();
  auto hwnd = create_message_window(kClassName, procedure, "the engine's window");
  if (!hwnd) return engine_failed(hwnd.error());
  std::unique_ptr<Engine> engine(new Engine(identity, tasks, hwnd.value()));
  SetWindowLongPtrW(engine->timer_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine.get()));
  engine->use(std::move(environment).value());
  return engine;
}

Engine::~Engine() {
  stop_listening();
  DestroyWindow(timer_window_);
}

// The engine may raise the event for an environment the shell has let go
// of, and after the shell is gone: nothing is left to hear it.
void Engine::stop_listening() {
  if (exit_source_) exit_source_->remove_BrowserProcessExited(exit_token_);
  exit_source_ = {};
}

// "raised ... after all resources have been released (including the user
// data folder)": a new environment on the same folder can be created then.
// Without the interface (an older runtime) nothing says so, and the time
// limit decides.
void Engine::use(ComPtr<ICoreWebView2Environment> environment) {
  stop_listening();
  environment_ = std::move(environment);
  auto with_exit = environment_.query<ICoreWebView2Environment5>(IID_ICoreWebView2Environment5);
  if (!with_exit) return;
  const HRESULT added = with_exit->add_BrowserProcessExited(
      make_callback<ICoreWebView2BrowserProcessExitedEventHandler>(
          IID_ICoreWebView2BrowserProcessExitedEventHandler,
          [this](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs* args) {
            return on_browser_exited(args);
          })
          .get(),
      &exit_token_);
  if (SUCCEEDED(added)) exit_source_ = std::move(with_exit);
}

// A kind that cannot be read is taken for a failure: the views' own reports
// say so too, and the restart is not started twice.
HRESULT Engine::on_browser_exited(ICoreWebView2BrowserProcessExitedEventArgs* args) {
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind = COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED;
  args->get_BrowserProcessExitKind(&kind);
  carry_out(ends_.browser_exited(kind == COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL
                                     ? BrowserExitKind::Normal
                                     : BrowserExitKind::Failed,
                                 Clock::now()));
  return S_OK;
}

void Engine::browser_ended(const void* owner, unsigned generation,
                           std::function<Result<void>()> rebuild) {
  if (ends_.given_up()) return;
  rebuilds_.insert_or_assign(owner, std::move(rebuild));
  carry_out(ends_.browser_ended(generation, Clock::now()));
}

// Off the engine's event, each: the views it is raised on go with the
// restart, and starting the engine and the dialog wait in message loops.
void Engine::carry_out(const BrowserEndSteps& steps) {
  if (steps.wait_for_folder) {
    SetTimer(timer_window_, kFolderReleaseTimer, kFolderReleaseLimitMs, nullptr);
  }
  if (steps.start_engine) {
    KillTimer(timer_window_, kFolderReleaseTimer);
    tasks_.post([this] { restart(); });
  }
  if (steps.rebuild_views) tasks_.post([this] { rebuild_views(); });
  if (steps.tell_user) tasks_.post([text = *steps.tell_user] { engine_failed(Error{text}); });
}

void Engine::restart() {
  // The dialog for a failed start is shown there.
  auto environment = create_environment(identity_);
  if (!environment) return carry_out(ends_.environment_failed());
  use(std::move(environment).value());
  carry_out(ends_.environment_made());
}

void Engine::rebuild_views() {
  // One at a time: an owner may go while another's view is being built.
  while (!rebuilds_.empty() && !ends_.given_up()) {
    const auto next = rebuilds_.extract(rebuilds_.begin());
    if (auto rebuilt = next.mapped()(); !rebuilt) {
      carry_out(ends_.rebuild_failed(rebuilt.error().message));
    }
  }
}

LRESULT CALLBACK Engine::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* engine = reinterpret_cast<Engine*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (engine == nullptr || message != WM_TIMER || wparam != kFolderReleaseTimer) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  at_callback_boundary("the engine's window", [engine] {
    KillTimer(engine->timer_window_, kFolderReleaseTimer);
    // The folder was not reported free in time: try all the same.
    engine->carry_out(engine->ends_.folder_wait_over());
  });
  return 0;
}

}  // namespace shell::webview2
