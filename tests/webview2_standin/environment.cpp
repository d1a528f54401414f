/*
 * Models the engine's environment: it completes requests for views and process lists through calls
 * posted to the UI thread, and plays out the end of the browser process. Each live environment is
 * listed in live_environments, which end_browser_processes walks to mark them ended and holding
 * their folders; released then clears the hold and raises BrowserProcessExited. browser_ended_ is
 * never reset, so an ended environment refuses each later request for a view.
 */
#include "environment.h"

#include <cstdlib>
#include <thread>

#include "controller.h"
#include "fault_args.h"
#include "process_infos.h"
#include "record.h"
#include "text.h"
#include "ui_thread.h"
#include "web_resource.h"

namespace standin {
namespace {

// Holds plain pointers that own nothing: the constructor adds and the destructor removes each one.
// The vector is never destroyed, so an environment that goes away during process exit can still
// erase itself.
std::vector<Environment*>& live_environments() {
  static auto* environments = new std::vector<Environment*>;
  return *environments;
}

}  // namespace

Environment::Environment(std::wstring user_data_folder)
    : user_data_folder_(std::move(user_data_folder)) {
  live_environments().push_back(this);
}

Environment::~Environment() {
  std::erase(live_environments(), this);
}

void Environment::end_browser_processes(int release_ms, bool exited_first) {
  for (Environment* environment : live_environments()) {
    // An environment that ended earlier is passed over, so its BrowserProcessExited is raised only
    // once.
    if (environment->browser_ended_) continue;
    environment->browser_ended_ = true;
    environment->holds_folder_ = true;
    if (exited_first) {
      environment->released();
      continue;
    }
    // The wait has its own thread so that the UI thread keeps running, and the event is raised
    // back on the UI thread. The captured reference keeps the environment alive until then.
    std::thread([self = Ref<Environment>::hold(environment), release_ms] {
      Sleep(static_cast<DWORD>(release_ms));
      post_to_ui([self] { self->released(); });
    }).detach();
  }
}

bool Environment::folder_held(const std::wstring& folder) {
  for (const Environment* environment : live_environments()) {
    if (environment->holds_folder_ && environment->user_data_folder_ == folder) return true;
  }
  return false;
}

void Environment::released() {
  // Cleared before the event is raised, so a handler that asks folder_held no longer finds this
  // environment holding the folder.
  holds_folder_ = false;
  note("browser_processes_exited", utf8(user_data_folder_));
  auto args = make<BrowserProcessExitedArgs>();
  BrowserProcessExited_.raise(static_cast<ICoreWebView2Environment*>(this), args.get());
}

HRESULT Environment::add_BrowserProcessExited(
    ICoreWebView2BrowserProcessExitedEventHandler* handler, EventRegistrationToken* token) {
  check_thread("ICoreWebView2Environment5::add_BrowserProcessExited");
  return BrowserProcessExited_.add(handler, token);
}

HRESULT Environment::remove_BrowserProcessExited(EventRegistrationToken token) {
  return BrowserProcessExited_.remove(token);
}

HRESULT Environment::GetProcessExtendedInfos(
    ICoreWebView2GetProcessExtendedInfosCompletedHandler* handler) {
  check_thread("ICoreWebView2Environment13::GetProcessExtendedInfos");
  if (handler == nullptr) return E_POINTER;
  // The list is built when the posted call runs, so it shows the views open then, not at the time
  // of asking. The handler is held because the caller may release its own reference once this
  // method returns.
  post_to_ui([handler = Ref<ICoreWebView2GetProcessExtendedInfosCompletedHandler>::hold(handler)] {
    std::vector<Ref<ProcessExtendedInfo>> processes;
    processes.push_back(make<ProcessExtendedInfo>(static_cast<INT32>(GetCurrentProcessId()),
                                                  COREWEBVIEW2_PROCESS_KIND_BROWSER,
                                                  std::vector<Ref<FrameInfo>>{}));
    for (const Controller* controller : Controller::live()) {
      // A view without renderer information is left out: two live controllers of which one has a
      // renderer give a list of 2, the browser and that renderer.
      if (auto renderer = controller->view().renderer_info()) processes.push_back(renderer);
    }
    note("process_lists", static_cast<int>(processes.size()));
    auto listed = make<ProcessExtendedInfos>(std::move(processes));
    handler->Invoke(S_OK, listed.get());
  });
  return S_OK;
}

const wchar_t* standin_browser_version() {
  return VANU_WEBVIEW2_TARGET_VERSION;
}

namespace {

// VANU_STANDIN_CONTROLLER_RESULT, a hexadecimal HRESULT: the first view's
// creation completes with it and no view. "WebView creation fails with
// HRESULT_FROM_WIN32(ERROR_INVALID_STATE) if a running instance using the same
// user data folder exists, and the Environment objects have different
// EnvironmentOptions." S_OK when unset.
HRESULT first_controller_result() {
  wchar_t text[32];
  if (GetEnvironmentVariableW(L"VANU_STANDIN_CONTROLLER_RESULT", text, 32) == 0) return S_OK;
  // Read as base 16, with or without "0x": "8007139F" gives
  // HRESULT_FROM_WIN32(ERROR_INVALID_STATE). Text that starts with no hexadecimal number gives 0,
  // which is S_OK.
  return static_cast<HRESULT>(std::wcstoul(text, nullptr, 16));
}

}  // namespace

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  check_thread("ICoreWebView2Environment::CreateCoreWebView2Controller");
  if (handler == nullptr) return E_POINTER;
  if (!IsWindow(parent)) return E_INVALIDARG;
  note("controllers_asked", reinterpret_cast<std::uintptr_t>(parent));
  post_to_ui(
      [self = Ref<Environment>::hold(this), parent,
       handler = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::hold(handler)] {
        // Checked in the posted call, so a browser process that ends between the request and its
        // completion refuses the view as well.
        if (self->browser_ended_) {
          handler->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_STATE), nullptr);
          return;
        }
        const int number = created_count(Kind::View) + 1;
        if (const HRESULT refused = first_controller_result(); number == 1 && FAILED(refused)) {
          handler->Invoke(refused, nullptr);
          return;
        }
        auto controller = make<Controller>(make<View>(number), parent);
        handler->Invoke(S_OK, controller.get());
      });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                               LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  check_thread("ICoreWebView2Environment::CreateWebResourceResponse");
  if (response == nullptr) return E_POINTER;
  *response = make<Response>(content, status, reason != nullptr ? reason : L"",
                             headers != nullptr ? headers : L"")
                  .detach();
  return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
  return hand_over(standin_browser_version(), version);
}

}  // namespace standin
