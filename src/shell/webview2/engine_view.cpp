#include "shell/webview2/engine_view.h"

#include <algorithm>
#include <cstdint>

#include "shell/base/origins.h"
#include "shell/bridge/bridge_endpoint.h"
#include "shell/browsing/popup_rules.h"
#include "shell/load/error_page.h"
#include "shell/os/windows/wide_text.h"
#include "shell/webview2/com_object.h"
#include "shell/webview2/engine_call.h"
#include "shell/webview2/engine_strings.h"
#include "shell/webview2/page_hang.h"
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

Result<std::unique_ptr<EngineView>> EngineView::create(
    Engine& engine, HWND parent, const WindowSpec& spec, const std::string& url,
    ResourceServices services, PopupWindows& popups, LostHandler lost, double zoom) {
  auto view = prepare(engine, parent, spec, std::move(services), popups);
  if (!view) return view.error();
  view.value()->lost_ = std::move(lost);
  // The first page lays out at the window's layout size already.
  RECT client{};
  GetClientRect(parent, &client);
  view.value()->resize(client, zoom);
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
  auto hang = PageHang::create(*view, spec.title);
  if (!hang) return hang.error();
  view->hang_ = std::move(hang).value();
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
    // The bridge is the packaged pages' only way to the shell: no page gets
    // the engine's message channel or host objects.
    settings->put_IsWebMessageEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    // "When disabled, a blank page is displayed": the engine's page never
    // shows before the shell's own.
    settings->put_IsBuiltInErrorPageEnabled(FALSE);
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
  if (const auto with_downloads = view_.query<ICoreWebView2_4>(IID_ICoreWebView2_4)) {
    with_downloads->add_DownloadStarting(
        make_callback<ICoreWebView2DownloadStartingEventHandler>(
            IID_ICoreWebView2DownloadStartingEventHandler,
            [this](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
              return on_download_starting(args);
            })
            .get(),
        &token);
  }
}

void EngineView::serve_private_schemes() {
  listen(view_.get(), &ICoreWebView2::add_WebResourceRequested,
         IID_ICoreWebView2WebResourceRequestedEventHandler,
         [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
           answer_resource_request(engine_.environment(), args, services_);
           return S_OK;
         });
  // Requests of frames too, where the engine can tell them apart.
  const auto with_sources = view_.query<ICoreWebView2_22>(IID_ICoreWebView2_22);
  const std::wstring filter = windows::to_wide(kAssetScheme).value() + L"://*";
  if (with_sources) {
    with_sources->AddWebResourceRequestedFilterWithRequestSourceKinds(
        filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  } else {
    view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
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
  // A page's form can post to the bridge as a navigation, whose request
  // carries no Origin: no document, frame or window goes there.
  if (names_the_bridge(url) || !packaged_page_may_load(url, address(), sent_by_shell)) {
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
  hang_->ended();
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

namespace {

// window.open's width and height, if the page gave them.
std::optional<PopupSize> requested_size(ICoreWebView2NewWindowRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WindowFeatures> features;
  BOOL has_size = FALSE;
  UINT32 width = 0;
  UINT32 height = 0;
  if (FAILED(args->get_WindowFeatures(features.put())) || !features ||
      FAILED(features->get_HasSize(&has_size)) || !has_size ||
      FAILED(features->get_Width(&width)) || FAILED(features->get_Height(&height))) {
    return std::nullopt;
  }
  return PopupSize{static_cast<int>(std::min<UINT32>(width, INT32_MAX)),
                   static_cast<int>(std::min<UINT32>(height, INT32_MAX))};
}

}  // namespace

// Allowed: a window of the shell's own (popup_window.h), which keeps its
// opener, sized as the page asks. Refused, and every request without a
// user's gesture (the core's rule): handled with no window. The page then
// gets a window object that never loads; the engine has no way to give it
// null.
HRESULT EngineView::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  LPWSTR raw = nullptr;
  args->get_Uri(&raw);
  std::string url = take_engine_string(raw);
  if (url.empty()) url = "about:blank";
  BOOL gesture = FALSE;
  args->get_IsUserInitiated(&gesture);
  // The policy hears only of requests the user made, as on Linux.
  const bool policy_allows =
      gesture && (!on_new_window_ || on_new_window_(url) == NewWindowResponse::Allow);
  if (!popup_may_open(gesture != FALSE, policy_allows)) {
    args->put_Handled(TRUE);
    return S_OK;
  }
  popups_.open(args, url, requested_size(args));
  return S_OK;
}

HRESULT EngineView::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  // A failure whose kind cannot be read is nothing to act on; least of all
  // the end of every view.
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  if (const auto with_reason = ComPtr<ICoreWebView2ProcessFailedEventArgs>::hold(args)
                                   .query<ICoreWebView2ProcessFailedEventArgs2>(
                                       IID_ICoreWebView2ProcessFailedEventArgs2)) {
    with_reason->get_Reason(&reason);
  }
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
    hang_->unresponsive();
    return S_OK;
  }
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED) {
    reload_frames(args);
    return S_OK;
  }
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) hang_->ended();
  const auto address = loads_->process_failed(kind, reason);
  if (address && lost_) lost_(*address);
  return S_OK;
}

// Saved under the Downloads folder with a name of the shell's choosing; the
// engine's own download UI shows it ("Handled" stays FALSE). Where no name
// can be chosen, the engine's stays: the user sees the download all the same.
HRESULT EngineView::on_download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
  LPWSTR raw = nullptr;
  if (SUCCEEDED(args->get_ResultFilePath(&raw)) && raw != nullptr) {
    const std::wstring engine_path(raw);
    CoTaskMemFree(raw);
    if (const auto path = engine_.downloads().path_for(engine_path)) {
      args->put_ResultFilePath(path->c_str());
    }
  }
  loads_->download_started();
  return S_OK;
}

// "Your application can communicate with the main frame to recover content
// in the impacted frames, using FrameInfosForFailedProcess": the page loads
// its frames at those addresses again.
void EngineView::reload_frames(ICoreWebView2ProcessFailedEventArgs* args) {
  const auto with_frames =
      ComPtr<ICoreWebView2ProcessFailedEventArgs>::hold(args)
          .query<ICoreWebView2ProcessFailedEventArgs2>(IID_ICoreWebView2ProcessFailedEventArgs2);
  ComPtr<ICoreWebView2FrameInfoCollection> frames;
  ComPtr<ICoreWebView2FrameInfoCollectionIterator> each;
  if (!with_frames || FAILED(with_frames->get_FrameInfosForFailedProcess(frames.put())) ||
      !frames || FAILED(frames->GetIterator(each.put())) || !each) {
    return;
  }
  std::vector<std::string> sources;
  BOOL more = FALSE;
  for (each->get_HasCurrent(&more); more; each->MoveNext(&more)) {
    ComPtr<ICoreWebView2FrameInfo> frame;
    LPWSTR source = nullptr;
    if (SUCCEEDED(each->GetCurrent(frame.put())) && frame &&
        SUCCEEDED(frame->get_Source(&source))) {
      sources.push_back(take_engine_string(source));
    }
  }
  const auto script = frames_.frames_ended(sources, FrameRecovery::Clock::now());
  if (!script) return;
  if (const auto wide = windows::to_wide(*script)) view_->ExecuteScript(wide->c_str(), nullptr);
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

void EngineView::resize(RECT bounds, double zoom) {
  if (controller_) controller_->SetBoundsAndZoomFactor(bounds, zoom);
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
