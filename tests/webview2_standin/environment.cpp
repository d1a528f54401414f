#include "environment.h"

#include "controller.h"
#include "record.h"
#include "text.h"
#include "ui_thread.h"
#include "web_resource.h"

namespace standin {
namespace {

std::vector<Environment*>& live_environments() {
  static auto* environments = new std::vector<Environment*>;
  return *environments;
}

}  // namespace

Environment::Environment() {
  live_environments().push_back(this);
}

Environment::~Environment() {
  std::erase(live_environments(), this);
}

void Environment::end_browser_processes() {
  for (Environment* environment : live_environments()) environment->browser_ended_ = true;
}

const wchar_t* standin_browser_version() {
  return VANU_WEBVIEW2_TARGET_VERSION;
}

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  check_thread("ICoreWebView2Environment::CreateCoreWebView2Controller");
  if (handler == nullptr) return E_POINTER;
  if (!IsWindow(parent)) return E_INVALIDARG;
  note("controllers_asked", reinterpret_cast<std::uintptr_t>(parent));
  post_to_ui(
      [self = Ref<Environment>::hold(this), parent,
       handler = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::hold(handler)] {
        if (self->browser_ended_) {
          handler->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_STATE), nullptr);
          return;
        }
        const int number = created_count(Kind::View) + 1;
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
