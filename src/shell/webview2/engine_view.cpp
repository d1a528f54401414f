#include "shell/webview2/engine_view.h"

#include "shell/base/origins.h"
#include "shell/load/error_page.h"
#include "shell/os/windows/wide_text.h"
#include "shell/webview2/com_object.h"
#include "shell/webview2/engine_call.h"
#include "shell/webview2/engine_strings.h"
#include "shell/webview2/popup_window.h"

namespace shell::webview2 {
namespace {

std::string uri_of(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR uri = nullptr;
  args->get_Uri(&uri);
  return take_engine_string(uri);
}

}  // namespace

EngineView::EngineView(Engine& engine, const WindowSpec& spec, ResourceServices services,
                       PopupWindows& popups)
    : engine_(engine),
      on_navigation_(spec.on_navigation),
      on_new_window_(spec.on_new_window),
      services_(std::move(services)),
      popups_(popups) {}

Result<std::unique_ptr<EngineView>> EngineView::create(Engine& engine, HWND parent,
                                                       const WindowSpec& spec,
                                                       const std::string& url,
                                                       ResourceServices services,
                                                       PopupWindows& popups, LostHandler lost) {
  auto view = prepare(engine, parent, spec, std::move(services), popups);
  if (!view) return view.error();
  view.value()->lost_ = std::move(lost);
  view.value()->serve_private_schemes();
  view.value()->navigate(url);
  return view;
}

Result<std::unique_ptr<EngineView>> EngineView::prepare(Engine& engine, HWND parent,
                                                        const WindowSpec& spec,
                                                        ResourceServices services,
                                                        PopupWindows& popups) {
  std::unique_ptr<EngineView> view(new EngineView(engine, spec, std::move(services), popups));
  auto loads = PageLoads::create(*view, packaged_error_page(view->services_.assets.table()),
                                 spec.on_page_load);
  if (!loads) return loads.error();
  view->loads_ = std::move(loads).value();
  if (auto attached = view->attach(parent); !attached) return attached.error();
  view->apply_settings();
  if (auto added = view->add_scripts(spec.initialization_scripts); !added) return added.error();
  view->connect_events();
  return view;
}

// "Other methods which should affect the new web contents like
// add_WebResourceRequested have to be called after setting NewWindow."
bool EngineView::open_as(ICoreWebView2NewWindowRequestedEventArgs* request) {
  if (FAILED(request->put_NewWindow(view_.get()))) return false;
  serve_private_schemes();
  return true;
}

EngineView::~EngineView() {
  if (controller_) controller_->Close();
}

Result<void> EngineView::attach(HWND parent) {
  auto created = std::make_shared<CompletionWith<ICoreWebView2Controller>>();
  const auto handler = record_completion<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, created);
  const HRESULT started =
      engine_.environment()->CreateCoreWebView2Controller(parent, handler.get());
  if (auto waited = wait_for("creating the browser view", started, *created); !waited) {
    return waited;
  }
  controller_ = std::move(created->value);
  if (!controller_ || FAILED(controller_->get_CoreWebView2(view_.put())) || !view_) {
    return Error{"the browser view has no engine view"};
  }
  RECT client{};
  GetClientRect(parent, &client);
  resize(client);
  return {};
}

void EngineView::apply_settings() {
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) {
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsScriptEnabled(TRUE);
    if (auto pinch = settings.query<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5)) {
      pinch->put_IsPinchZoomEnabled(FALSE);
    }
  }
  // Files dragged from the desktop are the shell's, never the page's.
  if (auto drops = controller_.query<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4)) {
    drops->put_AllowExternalDrop(FALSE);
  }
}

Result<void> EngineView::add_scripts(const std::vector<std::string>& sources) {
  // Every script is in place before the first navigation starts.
  for (const std::string& source : sources) {
    const auto wide = windows::to_wide(source);
    if (!wide) return Error{"an initialization script is not valid UTF-8"};
    auto added = std::make_shared<Completion>();
    const auto handler =
        record_completion<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, added);
    const HRESULT started =
        view_->AddScriptToExecuteOnDocumentCreated(wide->c_str(), handler.get());
    if (auto waited = wait_for("adding an initialization script", started, *added); !waited) {
      return waited;
    }
  }
  return {};
}

void EngineView::connect_events() {
  EventRegistrationToken token;
  view_->add_NavigationStarting(
      make_callback<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            return on_navigation_starting(args, /*top_level=*/true);
          })
          .get(),
      &token);
  view_->add_FrameNavigationStarting(
      make_callback<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            return on_navigation_starting(args, /*top_level=*/false);
          })
          .get(),
      &token);
  view_->add_ContentLoading(make_callback<ICoreWebView2ContentLoadingEventHandler>(
                                IID_ICoreWebView2ContentLoadingEventHandler,
                                [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs* args) {
                                  return on_content_loading(args);
                                })
                                .get(),
                            &token);
  view_->add_NavigationCompleted(
      make_callback<ICoreWebView2NavigationCompletedEventHandler>(
          IID_ICoreWebView2NavigationCompletedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            return on_navigation_completed(args);
          })
          .get(),
      &token);
  view_->add_NewWindowRequested(
      make_callback<ICoreWebView2NewWindowRequestedEventHandler>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            return on_new_window(args);
          })
          .get(),
      &token);
  view_->add_ProcessFailed(make_callback<ICoreWebView2ProcessFailedEventHandler>(
                               IID_ICoreWebView2ProcessFailedEventHandler,
                               [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                 return on_process_failed(args);
                               })
                               .get(),
                           &token);
}

void EngineView::serve_private_schemes() {
  EventRegistrationToken token;
  view_->add_WebResourceRequested(
      make_callback<ICoreWebView2WebResourceRequestedEventHandler>(
          IID_ICoreWebView2WebResourceRequestedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            answer_resource_request(engine_.environment(), args, services_);
            return S_OK;
          })
          .get(),
      &token);
  // Requests of frames too, where the engine can tell them apart.
  const auto with_sources = view_.query<ICoreWebView2_22>(IID_ICoreWebView2_22);
  for (const char* scheme : {kAssetScheme, kBridgeScheme}) {
    const std::wstring filter = windows::to_wide(scheme).value() + L"://*";
    if (with_sources) {
      with_sources->AddWebResourceRequestedFilterWithRequestSourceKinds(
          filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
          COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
    } else {
      view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    }
  }
}

HRESULT EngineView::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args,
                                           bool top_level) {
  const std::string url = uri_of(args);
  UINT64 id = 0;
  args->get_NavigationId(&id);
  // The engine lets any page open or frame a registered scheme's pages; a
  // packaged page runs with the bridge's origin, so only the packaged pages and
  // the shell may open one. Refused before the policy, as an engine refusal.
  const bool sent_by_shell = top_level && url == sent_by_shell_;
  if (top_level) sent_by_shell_.clear();
  if (!packaged_page_may_load(url, address(), sent_by_shell)) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  // The shell's own error page is no navigation of the page's.
  if (top_level && loads_->is_error_page_start(url)) {
    loads_->navigation_starting(id, url);
    return S_OK;
  }
  if (on_navigation_ && !on_navigation_(url)) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  if (top_level) loads_->navigation_starting(id, url);
  return S_OK;
}

HRESULT EngineView::on_content_loading(ICoreWebView2ContentLoadingEventArgs* args) {
  UINT64 id = 0;
  BOOL engine_error_page = FALSE;
  args->get_NavigationId(&id);
  args->get_IsErrorPage(&engine_error_page);
  loads_->content_loading(id, engine_error_page != FALSE);
  return S_OK;
}

HRESULT EngineView::on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 id = 0;
  BOOL succeeded = FALSE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  int http_status = 0;
  args->get_NavigationId(&id);
  args->get_IsSuccess(&succeeded);
  args->get_WebErrorStatus(&status);
  if (const auto with_status = ComPtr<ICoreWebView2NavigationCompletedEventArgs>::hold(args)
                                   .query<ICoreWebView2NavigationCompletedEventArgs2>(
                                       IID_ICoreWebView2NavigationCompletedEventArgs2)) {
    with_status->get_HttpStatusCode(&http_status);
  }
  loads_->navigation_completed(id, succeeded != FALSE, status, http_status);
  return S_OK;
}

// Allowed: a window of the shell's own (popup_window.h), which keeps its
// opener. Refused, and every request without a user's gesture, which
// Linux's engine refuses by itself and this one does not ("The Microsoft
// Edge popup blocker is disabled for WebView"): handled with no window. The
// page then gets a window object that never loads; the engine has no way to
// give it null.
HRESULT EngineView::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  LPWSTR raw = nullptr;
  args->get_Uri(&raw);
  std::string url = take_engine_string(raw);
  if (url.empty()) url = "about:blank";
  BOOL gesture = FALSE;
  args->get_IsUserInitiated(&gesture);
  if (!gesture || (on_new_window_ && on_new_window_(url) != NewWindowResponse::Allow)) {
    args->put_Handled(TRUE);
    return S_OK;
  }
  popups_.open(args, url);
  return S_OK;
}

HRESULT EngineView::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  args->get_ProcessFailedKind(&kind);
  if (const auto with_reason = ComPtr<ICoreWebView2ProcessFailedEventArgs>::hold(args)
                                   .query<ICoreWebView2ProcessFailedEventArgs2>(
                                       IID_ICoreWebView2ProcessFailedEventArgs2)) {
    with_reason->get_Reason(&reason);
  }
  const auto address = loads_->process_failed(kind, reason);
  if (address && lost_) lost_(*address);
  return S_OK;
}

void EngineView::navigate(const std::string& url) {
  const auto wide = windows::to_wide(url);
  if (!wide) return;
  sent_by_shell_ = url;
  view_->Navigate(wide->c_str());
}

// NavigateToString's document has the origin about:blank, never the
// packaged pages': the bridge does not answer it.
void EngineView::show_html(const std::string& html) {
  if (const auto wide = windows::to_wide(html)) view_->NavigateToString(wide->c_str());
}

std::string EngineView::address() const {
  LPWSTR uri = nullptr;
  view_->get_Source(&uri);
  return take_engine_string(uri);
}

void EngineView::resize(RECT bounds) {
  if (controller_) controller_->put_Bounds(bounds);
}

void EngineView::focus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void EngineView::parent_moved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void EngineView::set_visible(bool visible) {
  if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
}

}  // namespace shell::webview2
