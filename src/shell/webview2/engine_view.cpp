#include "shell/webview2/engine_view.h"

#include <filesystem>
#include <system_error>

#include "shell/base/origins.h"
#include "shell/bridge/navigation_gate.h"
#include "shell/load/error_page.h"
#include "shell/os/windows/wide_text.h"
#include "shell/screens/window_fitter.h"
#include "shell/webview2/com_object.h"
#include "shell/webview2/engine_call.h"
#include "shell/webview2/engine_strings.h"
#include "shell/webview2/hung_page.h"
#include "shell/webview2/main_frame_renderer.h"
#include "shell/webview2/permission_requests.h"
#include "shell/webview2/popup_window.h"

namespace shell::webview2 {
namespace {

std::string uri_of(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR uri = nullptr;
  args->get_Uri(&uri);
  return take_engine_string(uri);
}

// A name that cannot be looked up is no name to give; a folder not there
// yet, the engine makes.
bool file_taken(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::u8path(path), error) || error;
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
  view.value()->answer_permissions();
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
  auto hang = HungPage::create(
      *view->loads_, spec.title,
      [view = view.get()](std::function<void(bool)> done) {
        end_main_frame_renderer(view->engine_.environment(), view->view_.get(), std::move(done));
      },
      view->services_.debug_log);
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
    if (refused_for_other_options(FAILED(started) ? started : created->result)) {
      engine_.note_other_options_refusal();
    }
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
  listen(view_.get(), &ICoreWebView2::add_NavigationStarting,
         IID_ICoreWebView2NavigationStartingEventHandler,
         [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
           return on_navigation_starting(args, /*top_level=*/true);
         });
  listen(view_.get(), &ICoreWebView2::add_FrameNavigationStarting,
         IID_ICoreWebView2NavigationStartingEventHandler,
         [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
           return on_navigation_starting(args, /*top_level=*/false);
         });
  listen(controller_.get(), &ICoreWebView2Controller::add_ZoomFactorChanged,
         IID_ICoreWebView2ZoomFactorChangedEventHandler,
         [this](ICoreWebView2Controller*, IUnknown*) { return on_zoom_changed(); });
  EventRegistrationToken token;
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
  listen(view_.get(), &ICoreWebView2::add_NewWindowRequested,
         IID_ICoreWebView2NewWindowRequestedEventHandler,
         [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
           popups_.requested(args, on_new_window_);
           return S_OK;
         });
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

// A shell window's view only: a pop-up's pages keep the engine's answers.
void EngineView::answer_permissions() {
  listen(view_.get(), &ICoreWebView2::add_PermissionRequested,
         IID_ICoreWebView2PermissionRequestedEventHandler,
         [this](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
           answer_permission_request(args, services_.log_service_origin);
           return S_OK;
         });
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
  const NavigationRequest request{.url = url,
                                  .top_level = top_level,
                                  .sent_by_shell = top_level && url == sent_by_shell_,
                                  .view_address = address(),
                                  .error_page_requested = loads_->error_page_requested()};
  if (top_level) sent_by_shell_.clear();
  // A refusal of the shell's own is the engine's too: no page sees it.
  if (!goes_ahead(decide_navigation(request, on_navigation_))) {
    args->put_Cancel(TRUE);
  } else if (top_level) {
    loads_->navigation_starting(id, url);
  }
  return S_OK;
}

// The fit's zoom is the view's: the engine is reported to reset it to 100 %
// on a cancelled navigation, and the page would then run off the window.
HRESULT EngineView::on_zoom_changed() {
  double reported = zoom_;
  if (FAILED(controller_->get_ZoomFactor(&reported))) return S_OK;
  if (const auto back = zoom_to_restore(zoom_, reported)) controller_->put_ZoomFactor(*back);
  return S_OK;
}

HRESULT EngineView::on_content_loading(ICoreWebView2ContentLoadingEventArgs* args) {
  UINT64 id = 0;
  BOOL engine_error_page = FALSE;
  args->get_NavigationId(&id);
  args->get_IsErrorPage(&engine_error_page);
  hang_->new_document();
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

// Saved in the engine's folder under a name of the shell's choosing that no
// file has, as "If the path points to an existing file, the file will be
// overwritten"; the engine makes the file. Its own download UI shows it
// ("Handled" stays FALSE). Where no name can be chosen, the engine's stays:
// the user sees the download all the same.
HRESULT EngineView::on_download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
  LPWSTR raw = nullptr;
  if (SUCCEEDED(args->get_ResultFilePath(&raw)) && raw != nullptr) {
    const auto engine_path = windows::to_utf8(raw);
    CoTaskMemFree(raw);
    const auto path =
        engine_path ? engine_.downloads().path_for(*engine_path, file_taken) : std::nullopt;
    if (const auto wide_path = path ? windows::to_wide(*path) : std::nullopt) {
      args->put_ResultFilePath(wide_path->c_str());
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

// Each new size is told as a move too: the window may have moved with it (a
// fit, a drop on another monitor), and an engine that was not told keeps its
// composition where the window was, at the screen's corner at the start.
void EngineView::resize(RECT bounds) {
  if (!controller_) return;
  controller_->put_Bounds(bounds);
  controller_->NotifyParentWindowPositionChanged();
}

void EngineView::resize(RECT bounds, double zoom) {
  zoom_ = zoom;
  if (!controller_) return;
  controller_->SetBoundsAndZoomFactor(bounds, zoom);
  controller_->NotifyParentWindowPositionChanged();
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
