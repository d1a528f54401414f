// The engine's view: its scripts, request filters and event handlers, and
// the navigations, requests, pop-ups and process ends the test makes it go
// through, raised in the order and with the arguments the SDK's reference
// describes.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "control_channel.h"
#include "counted.h"
#include "event_source.h"
#include "process_infos.h"
#include "renderer_process.h"
#include "settings.h"
#include "unimplemented.h"
#include "web_resource.h"

namespace standin {

// What a navigation asks for: a link's GET, or a form's POST with its body.
struct DocumentRequest {
  std::wstring method = L"GET";
  HeaderList headers;
  std::string body;
};

class View final : public Counted<UnimplementedICoreWebView2_22, Kind::View> {
 public:
  explicit View(int number);
  // The stand-in's own view behind `view`; null for any other object.
  static View* from(ICoreWebView2* view);

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources) override;
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE get_FrameId(UINT32* id) override;

#define STANDIN_EVENT(Name, Handler)                                                               \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override { \
    check_thread("add_" #Name);                                                                    \
    return closed_ ? kClosed : Name##_.add(handler, token);                                        \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                 \
    return Name##_.remove(token);                                                                  \
  }
  STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STANDIN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STANDIN_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STANDIN_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
  STANDIN_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)
  STANDIN_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler)
  STANDIN_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  STANDIN_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  STANDIN_EVENT(DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler)
  STANDIN_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
#undef STANDIN_EVENT

  // What the test drives, on the UI thread; each answers `reply` once done.
  // {"uri", "redirects": [...], "user_initiated"}: the page navigates itself.
  void navigate_page(const nlohmann::json& command, Reply reply);
  // {"uri"}: a frame of the page navigates.
  void navigate_frame(const nlohmann::json& command, Reply reply);
  // {"uri", "method", "headers": {...}, "body", "context", "from",
  // "content_null"}: a document (the one at "from", else the view's page)
  // asks. Its Origin is the header given; the engine checks the scheme's
  // allowed origins and may lose the body (custom_schemes.h).
  void request(const nlohmann::json& command, Reply reply);
  // A frame's permission request (permission_requests.cpp).
  void request_permission(const nlohmann::json& command, Reply reply);
  // {"uri", "body", "target": "top" | "frame" | "new_window"}: a form of the
  // page posts (text/plain) into the top document, a frame or a window of
  // its own name that is not open yet; a named window that is open is
  // another view's "top". A navigation: no Origin, the body kept.
  void submit_form(const nlohmann::json& command, Reply reply);
  // {"uri", "user_initiated", "width", "height"}: the page asks for a window.
  void request_window(const nlohmann::json& command, Reply reply, DocumentRequest document = {});
  // {}: the page calls window.close().
  void request_close(Reply reply);
  // {"kind", "reason", "exit_code"}: one of the view's processes ended.
  void fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                    COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exit_code);

  // The engine's reported behaviour (view_faults.cpp).
  // {"uri", "suggested", "content", "order"}: a link whose answer is a
  // download; "order" "failure_first" ends the navigation before
  // DownloadStarting, "download_first" (the default) after.
  void navigate_to_download(const nlohmann::json& command, Reply reply);
  // {"interval_ms", "renderer_end", "renderer_listed"}: the page hangs;
  // RENDER_PROCESS_UNRESPONSIVE "every few seconds" until it answers again
  // (`unhang`) or its renderer ends (view_renderer.cpp). A navigation waits
  // for either. "renderer_end" "navigation_first" starts the navigations that
  // waited before RENDER_PROCESS_EXITED is raised, "exit_first" (the
  // default) after; "renderer_listed" false lists the renderer without the
  // main frame.
  void hang(const nlohmann::json& command, Reply reply);
  void unhang(Reply reply);
  // {"sources": [...]}: the frame-only render process of these frames ended.
  void fail_frame_process(const nlohmann::json& command, Reply reply);
  // A failure whose kind cannot be read.
  void fail_unreadable_process(Reply reply);

  // The view's renderer as GetProcessExtendedInfos lists it; null when none runs.
  Ref<ProcessExtendedInfo> renderer_info() const;

  // A document has begun to load (ContentLoading): every one is titled.
  bool has_document() const {
    return !title_.empty();
  }
  // The Closed state: every call fails, every handler is let go.
  void close();
  bool navigated() const {
    return last_navigation_id_ > 0;
  }
  int number() const {
    return number_;
  }
  bool closed() const {
    return closed_;
  }
  nlohmann::json state() const;
  // The scripts added for every document, in order.
  const std::vector<std::wstring>& scripts() const {
    return scripts_;
  }

 private:
  static constexpr HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  struct Attempt {
    UINT64 id;
    std::vector<std::wstring> hops;
    bool user_initiated;
    DocumentRequest document;
    std::size_t hop = 0;
    nlohmann::json download;  // what the answer downloads, if it is one
    nlohmann::json failure;   // the engine's failure in place of an answer, if any
    nlohmann::json report;
    Reply reply;
  };

  ~View() override;
  void start(std::wstring uri, std::vector<std::wstring> redirects, bool user_initiated,
             const char* cause, Reply reply, DocumentRequest document = {},
             nlohmann::json failure = {});
  void navigate_frame_to(const std::wstring& uri, DocumentRequest document, Reply reply);
  void next_hop(std::shared_ptr<Attempt> attempt);
  void load_document(std::shared_ptr<Attempt> attempt);
  // The navigation's end, raised unless it was raised already.
  void complete(std::shared_ptr<Attempt> attempt, COREWEBVIEW2_WEB_ERROR_STATUS status,
                int http_status = 0, bool raise = true);
  void become_download(std::shared_ptr<Attempt> attempt);
  void start_download(std::shared_ptr<Attempt> attempt, bool then_complete);
  // The answer replaces the page: the document's events, in their order.
  void commit_document(std::shared_ptr<Attempt> attempt, const std::wstring& uri);
  // "A new render process is created automatically and navigated to an error page."
  void show_engine_error_page();
  void report_unresponsive(int hang);
  // The view's renderer (view_renderer.cpp): started for a navigation if
  // none runs; its end, seen by its watch, as the engine reports it.
  void ensure_renderer();
  void renderer_ended(int generation, DWORD exit_code);
  void raise_renderer_exit(COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exit_code);
  // The navigations that waited for the hang's end start, in their order.
  void start_waiting();
  // Raises WebResourceRequested if a filter takes `uri`; `done` gets what
  // the page got, or {"filtered": false}.
  void raise_request(const std::wstring& uri, const std::wstring& method, HeaderList headers,
                     std::string body, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                     std::function<void(nlohmann::json)> done, bool content_lost = false);
  bool filtered(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const;

  const int number_;
  bool closed_ = false;
  Ref<Settings> settings_;
  std::wstring source_ = L"about:blank";
  std::wstring title_;
  UINT64 last_navigation_id_ = 0;
  std::vector<std::wstring> scripts_;
  nlohmann::json filters_ = nlohmann::json::array();
  nlohmann::json navigations_ = nlohmann::json::array();
  nlohmann::json downloads_ = nlohmann::json::array();
  nlohmann::json executed_scripts_ = nlohmann::json::array();
  nlohmann::json strings_navigated_ = nlohmann::json::array();  // NavigateToString's pages
  // The hang under way (0: none), and how many reports it has had.
  int hang_ = 0;
  int last_hang_ = 0;
  int unresponsive_reports_ = 0;
  bool navigation_first_ = false;  // the hang's "renderer_end"
  bool renderer_listed_ = true;
  std::vector<std::function<void()>> waiting_;  // navigations asked for while hung
  std::unique_ptr<RendererProcess> renderer_;
  int renderer_generation_ = 0;
  nlohmann::json renderers_ = nlohmann::json::array();  // each one started: its id, its end
  EventSource<ICoreWebView2NavigationStartingEventHandler> NavigationStarting_;
  EventSource<ICoreWebView2ContentLoadingEventHandler> ContentLoading_;
  EventSource<ICoreWebView2NavigationCompletedEventHandler> NavigationCompleted_;
  EventSource<ICoreWebView2NavigationStartingEventHandler> FrameNavigationStarting_;
  EventSource<ICoreWebView2NavigationCompletedEventHandler> FrameNavigationCompleted_;
  EventSource<ICoreWebView2NewWindowRequestedEventHandler> NewWindowRequested_;
  EventSource<ICoreWebView2ProcessFailedEventHandler> ProcessFailed_;
  EventSource<ICoreWebView2PermissionRequestedEventHandler> PermissionRequested_;
  EventSource<ICoreWebView2WebResourceRequestedEventHandler> WebResourceRequested_;
  EventSource<ICoreWebView2DocumentTitleChangedEventHandler> DocumentTitleChanged_;
  EventSource<ICoreWebView2WindowCloseRequestedEventHandler> WindowCloseRequested_;
  EventSource<ICoreWebView2DownloadStartingEventHandler> DownloadStarting_;
  EventSource<ICoreWebView2SourceChangedEventHandler> SourceChanged_;
  EventSource<ICoreWebView2HistoryChangedEventHandler> HistoryChanged_;
  EventSource<ICoreWebView2DOMContentLoadedEventHandler> DOMContentLoaded_;
};

}  // namespace standin
