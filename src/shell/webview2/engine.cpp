#include "shell/webview2/engine.h"

#include <shlobj.h>

#include <memory>
#include <vector>

#include "shell/base/origins.h"
#include "shell/os/windows/wide_text.h"
#include "shell/webview2/engine_call.h"
#include "shell/webview2/engine_loader.h"
#include "shell/webview2/environment_options.h"

namespace shell::webview2 {
namespace {

constexpr wchar_t kBrowserArguments[] =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    L"--autoplay-policy=no-user-gesture-required";
constexpr char kRuntimeMissing[] = "the WebView2 Runtime was not found";
// A browser process that ends again this soon after a restart would only
// end again: the engine is not started a third time.
constexpr std::chrono::seconds kSettled{60};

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

void show_error(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

Error runtime_missing() {
  show_error(runtime_missing_text());
  return Error{kRuntimeMissing};
}

std::vector<SchemeRegistration> private_schemes() {
  const auto local_origin = windows::to_wide(kLocalOrigin).value();
  return {
      // The packaged pages: a secure origin of their own.
      {windows::to_wide(kAssetScheme).value(), {}},
      // The bridge: only the packaged pages may send it requests; the
      // Origin check decides what each request may do.
      {windows::to_wide(kBridgeScheme).value(), {local_origin}},
  };
}

}  // namespace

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

namespace {

Result<ComPtr<ICoreWebView2Environment>> create_environment(const std::string& identifier) {
  auto loader = EngineLoader::load();
  if (!loader) return engine_failed(loader.error());
  if (!loader.value().installed_runtime()) return runtime_missing();
  auto folder = user_data_folder(identifier);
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
  if (!waited) return engine_failed(waited.error());
  if (!outcome->value) return engine_failed(Error{"the WebView2 environment was not created"});
  return std::move(outcome->value);
}

}  // namespace

Result<std::unique_ptr<Engine>> Engine::start(const std::string& identifier, TaskWindow& tasks) {
  auto environment = create_environment(identifier);
  if (!environment) return environment.error();
  return std::unique_ptr<Engine>(new Engine(identifier, tasks, std::move(environment).value()));
}

void Engine::browser_ended(const void* owner, std::function<Result<void>()> rebuild) {
  if (given_up_) return;
  rebuilds_.insert_or_assign(owner, std::move(rebuild));
  if (restart_posted_) return;
  restart_posted_ = true;
  // Off the engine's event: the views it is raised on go with the restart.
  tasks_.post([this] { restart(); });
}

void Engine::restart() {
  restart_posted_ = false;
  if (given_up_) return;
  if (restarted_at_ && Clock::now() - *restarted_at_ < kSettled) {
    given_up_ = true;
    engine_failed(Error{"the browser process ended again right after a restart"});
    return;
  }
  // The dialog for a failed start is shown there.
  auto environment = create_environment(identifier_);
  if (!environment) {
    given_up_ = true;
    return;
  }
  environment_ = std::move(environment).value();
  restarted_at_ = Clock::now();
  // One at a time: an owner may go while another's view is being built.
  while (!rebuilds_.empty()) {
    const auto next = rebuilds_.extract(rebuilds_.begin());
    if (auto rebuilt = next.mapped()(); !rebuilt) {
      given_up_ = true;
      engine_failed(rebuilt.error());
      return;
    }
  }
}

}  // namespace shell::webview2
