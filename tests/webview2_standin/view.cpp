/*
 * Plays a browser view for tests, taking navigations, requests and pop-ups through their events. A
 * navigation enters at start, raises NavigationStarting once per address in next_hop, asks for its
 * document in load_document and ends in complete, which records the report and answers the test.
 * One shared Attempt carries its addresses, report and reply through these steps. Most steps are
 * posted to the UI thread, so handlers get whole turns of the message loop between them, and the
 * posted closures hold a reference that keeps the view alive. The frame and window requests follow
 * shorter paths of their own.
 */
#include "view.h"

#include <shlwapi.h>

#include <set>

#include "controller.h"
#include "event_args.h"
#include "fault_args.h"
#include "text.h"
#include "ui_thread.h"

namespace standin {
namespace {

// Allocated once and never destroyed, so a view that is released during static destruction can
// still erase itself from the set.
std::set<View*>& live_views() {
  static auto* views = new std::set<View*>;
  return *views;
}

// The filter's wildcard "*" stands for any run of characters.
bool matches(std::wstring_view pattern, std::wstring_view uri) {
  if (pattern.empty()) return uri.empty();
  if (pattern.front() == L'*') {
    for (std::size_t skip = 0; skip <= uri.size(); ++skip) {
      if (matches(pattern.substr(1), uri.substr(skip))) return true;
    }
    return false;
  }
  return !uri.empty() && pattern.front() == uri.front() &&
         matches(pattern.substr(1), uri.substr(1));
}

}  // namespace

View::View(int number) : number_(number), settings_(make<Settings>()) {
  live_views().insert(this);
}

View::~View() {
  live_views().erase(this);
}

// Compares addresses only and never looks inside `view`, so an object of another class, or null,
// simply is not found.
View* View::from(ICoreWebView2* view) {
  for (View* known : live_views()) {
    if (static_cast<ICoreWebView2*>(known) == view) return known;
  }
  return nullptr;
}

HRESULT View::get_Settings(ICoreWebView2Settings** settings) {
  check_thread("ICoreWebView2::get_Settings");
  if (settings == nullptr) return E_POINTER;
  if (closed_) return kClosed;
  *settings = Ref<Settings>(settings_).detach();
  return S_OK;
}

HRESULT View::get_Source(LPWSTR* uri) {
  return hand_over(source_, uri);
}

HRESULT View::get_DocumentTitle(LPWSTR* title) {
  return hand_over(title_, title);
}

HRESULT View::Navigate(LPCWSTR uri) {
  check_thread("ICoreWebView2::Navigate");
  if (closed_) return kClosed;
  if (uri == nullptr) return E_INVALIDARG;
  // The address is copied because the caller's buffer need not outlive this call, while the
  // navigation starts on a later turn.
  post_to_ui([self = Ref<View>::hold(this), target = std::wstring(uri)] {
    self->start(target, {}, false, "Navigate", nullptr);
  });
  return S_OK;
}

// The document has no address of its own: it starts as "about:blank", the
// origin the reference gives it, and touches no handler of the app's schemes.
HRESULT View::NavigateToString(LPCWSTR html) {
  check_thread("ICoreWebView2::NavigateToString");
  if (closed_) return kClosed;
  if (html == nullptr) return E_INVALIDARG;
  // Kept for state() alone: the navigation below carries only the address, not the markup.
  strings_navigated_.push_back(utf8(html));
  post_to_ui([self = Ref<View>::hold(this)] {
    self->start(L"about:blank", {}, false, "NavigateToString", nullptr);
  });
  return S_OK;
}

HRESULT View::Reload() {
  check_thread("ICoreWebView2::Reload");
  if (closed_) return kClosed;
  // source_ is read when the task runs, not when it is posted, so a document committed in between
  // is the one reloaded.
  post_to_ui(
      [self = Ref<View>::hold(this)] { self->start(self->source_, {}, false, "Reload", nullptr); });
  return S_OK;
}

HRESULT View::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  check_thread("ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
  if (closed_) return kClosed;
  if (script == nullptr) return E_INVALIDARG;
  scripts_.emplace_back(script);
  // Numbered after the script was added, so the first one is "script-1".
  const std::wstring id = L"script-" + std::to_wstring(scripts_.size());
  if (handler != nullptr) {
    post_to_ui(
        [handler =
             Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::hold(handler),
         id] { handler->Invoke(S_OK, id.c_str()); });
  }
  return S_OK;
}

HRESULT View::AddWebResourceRequestedFilter(LPCWSTR uri,
                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  return AddWebResourceRequestedFilterWithRequestSourceKinds(
      uri, context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
}

HRESULT View::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources) {
  check_thread("ICoreWebView2::AddWebResourceRequestedFilter");
  if (closed_) return kClosed;
  if (uri == nullptr) return E_INVALIDARG;
  // Stored as JSON so that state() can hand the list out as it is; filtered() reads "uri" and
  // "context" back by these names.
  filters_.push_back({{"uri", utf8(uri)},
                      {"context", static_cast<int>(context)},
                      {"sources", static_cast<int>(sources)}});
  return S_OK;
}

// One filter that fits both the context and the address is enough. With no filters nothing is
// taken, and raise_request then raises no event.
bool View::filtered(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
  for (const auto& filter : filters_) {
    const int wanted = filter["context"].get<int>();
    if ((wanted == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || wanted == context) &&
        matches(wide(filter["uri"].get<std::string>()), uri)) {
      return true;
    }
  }
  return false;
}

// Everything but the page's address and its redirects is optional in effect: a null `reply` means
// nobody waits for the report, and a null `failure` lets the document be asked for in the normal
// way.
void View::start(std::wstring uri, std::vector<std::wstring> redirects, bool user_initiated,
                 const char* cause, Reply reply, DocumentRequest document, nlohmann::json failure) {
  // The page's renderer must let it go first, which a hung one does not. The
  // test hears at once that it waits; its report comes with the others.
  if (hang_ != 0) {
    if (reply) reply({{"waiting", true}, {"uri", utf8(uri)}});
    // The reply was used up above, so the later start gets none. The closure takes `this` without
    // a reference because the view itself owns the list: a counted one would be a cycle that keeps
    // the view alive.
    waiting_.push_back(
        [=, this] { start(uri, redirects, user_initiated, cause, nullptr, document, failure); });
    return;
  }
  ensure_renderer();
  auto attempt = std::make_shared<Attempt>();
  attempt->document = std::move(document);
  attempt->failure = std::move(failure);
  // Raised before use, so the first id is 1 and a counter of 0 means that nothing has navigated
  // yet, which navigated() relies on. Frame navigations draw from the same counter.
  attempt->id = ++last_navigation_id_;
  // The address asked for comes first and the redirects follow in order, so hops is never empty
  // and its last entry is the address that loads.
  attempt->hops.push_back(std::move(uri));
  for (auto& hop : redirects) attempt->hops.push_back(std::move(hop));
  attempt->user_initiated = user_initiated;
  // What the page would run with: the scripts and handlers in place as it starts.
  attempt->report = {{"id", attempt->id},
                     {"cause", cause},
                     {"uri", utf8(attempt->hops[0])},
                     {"scripts", scripts_.size()},
                     {"request_handlers", WebResourceRequested_.size()}};
  attempt->reply = std::move(reply);
  next_hop(std::move(attempt));
}

// NavigationStarting for the address and for each redirect, under one id.
void View::next_hop(std::shared_ptr<Attempt> attempt) {
  // The view can close between two posted turns. The navigation still ends in complete, so its
  // report is recorded and a waiting test is answered, though close() has already let the handlers
  // go.
  if (closed_) return complete(attempt, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
  auto args = make<NavigationStartingArgs>(attempt->hops[attempt->hop], attempt->id,
                                           attempt->user_initiated, attempt->hop > 0);
  NavigationStarting_.raise(static_cast<ICoreWebView2*>(this), args.get());
  // Whether to cancel is read a turn after the event was raised. The capture keeps args alive
  // until then, with whatever the handlers set on it.
  post_to_ui([self = Ref<View>::hold(this), attempt, args] {
    if (args->cancelled()) {
      attempt->report["cancelled_at"] = attempt->hop;
      self->complete(attempt, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
      // As reported of the engine: a cancelled navigation sets the zoom
      // back to 100 %, and says so.
      return post_to_ui([self] {
        // Looked up only now, a turn after the navigation was completed, and skipped if the view
        // has no controller.
        if (Controller* controller = Controller::of(*self.get())) controller->engine_zoom(1.0);
      });
    }
    // With hops A and B, hop goes from 0 to 1 and B gets its own NavigationStarting; the next time
    // it becomes 2, which is not below the size, and B is loaded.
    if (++attempt->hop < attempt->hops.size()) return self->next_hop(attempt);
    self->load_document(attempt);
  });
}

void View::load_document(std::shared_ptr<Attempt> attempt) {
  // The order of these tests decides the ending: a download comes before a prescribed failure, and
  // either one means that WebResourceRequested is not raised here for the document.
  if (!attempt->download.is_null()) return become_download(attempt);
  if (!attempt->failure.is_null()) {
    return complete(attempt,
                    static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(attempt->failure["fail_status"]),
                    attempt->failure.value("http_status", 0));
  }
  const std::wstring& uri = attempt->hops.back();
  raise_request(uri, attempt->document.method, attempt->document.headers, attempt->document.body,
                COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT,
                [self = Ref<View>::hold(this), attempt, uri](nlohmann::json document) {
                  attempt->report["document"] = document;
                  // A request that no filter takes counts as answered, as nothing was there to
                  // refuse it. A filtered one needs a response with a status below 400: 200
                  // commits the document, while 404 or no response at all ends in an error.
                  const bool answered = !document["filtered"].get<bool>() ||
                                        (document.contains("response") &&
                                         document["response"]["status"].get<int>() < 400);
                  if (!answered)
                    return self->complete(attempt, COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR);
                  self->commit_document(attempt, uri);
                });
}

// Handlers run first, then the report is recorded, then the test is answered, so a test that hears
// the reply finds the navigation in state(). The record is a copy: whatever belongs in the report
// must be written before this call.
void View::complete(std::shared_ptr<Attempt> attempt, COREWEBVIEW2_WEB_ERROR_STATUS status,
                    int http_status, bool raise) {
  attempt->report["error_status"] = static_cast<int>(status);
  // UNKNOWN is the status that stands for no error, so it alone means success.
  attempt->report["success"] = status == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (raise) {
    auto args = make<NavigationCompletedArgs>(attempt->id, status, http_status);
    NavigationCompleted_.raise(static_cast<ICoreWebView2*>(this), args.get());
  }
  navigations_.push_back(attempt->report);
  if (attempt->reply) attempt->reply(attempt->report);
}

void View::raise_request(const std::wstring& uri, const std::wstring& method, HeaderList headers,
                         std::string body, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                         std::function<void(nlohmann::json)> done, bool content_lost) {
  if (closed_ || !filtered(uri, context)) {
    // Posted rather than called, so on this path `done` never runs inside the caller's own call. A
    // closed view reports the same as one without a matching filter.
    post_to_ui([done] { done({{"filtered", false}}); });
    return;
  }
  auto request = make<Request>(uri, method, std::move(headers), std::move(body));
  if (content_lost) request->lose_content();
  auto args = make<WebResourceRequestedArgs>(
      std::move(request), context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
  WebResourceRequested_.raise(static_cast<ICoreWebView2*>(this), args.get());
  // The outcome is read in the gate's callback, not right after the event, and the capture keeps
  // args alive until then.
  args->gate()->after([args, done] { done(args->outcome()); });
}

// With "fail_status" the whole command is passed on as the failure, and load_document reads the
// status fields from it. The redirects are still gone through first, each with its
// NavigationStarting.
void View::navigate_page(const nlohmann::json& command, Reply reply) {
  std::vector<std::wstring> redirects;
  const nlohmann::json hops =
      command.contains("redirects") ? command["redirects"] : nlohmann::json::array();
  for (const auto& hop : hops) {
    redirects.push_back(wide(hop.get<std::string>()));
  }
  // `fail_status` (and `http_status`): the engine ends it so, with no answer.
  start(wide(command["uri"].get<std::string>()), std::move(redirects),
        command.value("user_initiated", false), "page", std::move(reply), {},
        command.contains("fail_status") ? command : nlohmann::json());
}

void View::navigate_frame(const nlohmann::json& command, Reply reply) {
  navigate_frame_to(wide(command["uri"].get<std::string>()), {}, std::move(reply));
}

// Does not pass through start: a hang does not hold it back, and its report goes to the reply
// alone, not into the list that state() shows.
void View::navigate_frame_to(const std::wstring& uri, DocumentRequest document, Reply reply) {
  const UINT64 id = ++last_navigation_id_;
  auto args = make<NavigationStartingArgs>(uri, id, false, false);
  FrameNavigationStarting_.raise(static_cast<ICoreWebView2*>(this), args.get());
  post_to_ui([self = Ref<View>::hold(this), args, id, uri, document, reply] {
    // Shared by both endings, so FrameNavigationCompleted is raised under the id of its start, and
    // before the reply, whether the frame was cancelled or not.
    const auto finish = [self, id, reply](nlohmann::json report) {
      // Only a cancel makes the status a failure. What the request got is in the report under
      // "document" and does not change it.
      const bool success = !report["cancelled"].get<bool>();
      auto completed = make<NavigationCompletedArgs>(
          id, success ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN
                      : COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
      self->FrameNavigationCompleted_.raise(static_cast<ICoreWebView2*>(self.get()),
                                            completed.get());
      reply(report);
    };
    if (args->cancelled()) return finish({{"cancelled", true}});
    self->raise_request(uri, document.method, document.headers, document.body,
                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT,
                        [finish](nlohmann::json answered) {
                          finish({{"cancelled", false}, {"document", answered}});
                        });
  });
}

void View::request_window(const nlohmann::json& command, Reply reply, DocumentRequest document) {
  const std::wstring uri = wide(command["uri"].get<std::string>());
  // Counts as the user's doing unless the command says otherwise, the reverse of navigate_page.
  auto args = make<NewWindowRequestedArgs>(uri, command.value("user_initiated", true));
  // window.open(url, name, "width=W,height=H"); the engine's minimum is 100.
  const bool sized = command.contains("width") && command.contains("height");
  auto features =
      make<WindowFeatures>(sized, command.value("width", 0u), command.value("height", 0u));
  args->set_features(Ref<ICoreWebView2WindowFeatures>::hold(features.get()));
  NewWindowRequested_.raise(static_cast<ICoreWebView2*>(this), args.get());
  args->gate()->after([args, uri, reply, document] {
    nlohmann::json report = {{"handled", args->handled()}};
    // A null or foreign window is not found among the live views and falls to the other branch,
    // where `handled` alone decides what the page gets.
    if (View* target = View::from(args->new_window())) {
      // "Once the NewWindow is set the underlying web contents of this
      // CoreWebView2 will be replaced and navigated as appropriate."
      report["page_gets"] = "the new view";
      report["new_view"] = target->number();
      report["new_view_when_set"] = args->new_window_when_set();
      // The document goes along, so a form posted into a new window keeps its method and body
      // there. The new view records this navigation in its own list.
      target->start(uri, {}, false, "NewWindow", nullptr, document);
    } else {
      // "If this is FALSE and no NewWindow is set, the WebView opens a popup
      // window"; "if set to TRUE ... the opened WindowProxy is for an testing
      // window object and no window loads."
      report["page_gets"] = args->handled() ? "a window that never loads" : "the engine's popup";
    }
    reply(report);
  });
}

void View::request_close(Reply reply) {
  WindowCloseRequested_.raise(static_cast<ICoreWebView2*>(this), nullptr);
  // The count tells the test whether anything was listening, since the event carries no arguments
  // that could show it.
  reply({{"handlers", WindowCloseRequested_.size()}});
}

void View::fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                        COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exit_code) {
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
    // Let go before the exit is raised, so a navigation started from then on finds no renderer and
    // gets a new one. The other kinds leave the renderer as it is.
    renderer_.reset();
    return raise_renderer_exit(reason, exit_code);
  }
  auto args = make<ProcessFailedArgs>(kind, reason, exit_code);
  ProcessFailed_.raise(static_cast<ICoreWebView2*>(this), args.get());
}

void View::close() {
  // Set ahead of the rest, so later calls that test it are refused and navigations already under
  // way end at their next hop. Each event source of the class is cleared below; a new one needs
  // its line here and its count in state().
  closed_ = true;
  NavigationStarting_.clear();
  ContentLoading_.clear();
  NavigationCompleted_.clear();
  FrameNavigationStarting_.clear();
  FrameNavigationCompleted_.clear();
  NewWindowRequested_.clear();
  ProcessFailed_.clear();
  PermissionRequested_.clear();
  WebResourceRequested_.clear();
  DocumentTitleChanged_.clear();
  WindowCloseRequested_.clear();
  DownloadStarting_.clear();
  SourceChanged_.clear();
  HistoryChanged_.clear();
  DOMContentLoaded_.clear();
  hang_ = 0;
  // Navigations still waiting for the hang to end are dropped without ever starting, so they leave
  // no report.
  waiting_.clear();
  renderer_.reset();
}

nlohmann::json View::state() const {
  nlohmann::json scripts = nlohmann::json::array();
  // Lengths stand in for the texts, counted in wchar_t units and in the order the scripts were
  // added.
  for (const auto& script : scripts_) scripts.push_back(script.size());
  return {{"number", number_},
          {"closed", closed_},
          {"source", utf8(source_)},
          {"title", utf8(title_)},
          {"script_lengths", scripts},
          {"filters", filters_},
          {"settings", settings_->state()},
          {"navigations", navigations_},
          {"downloads", downloads_},
          {"executed_scripts", executed_scripts_},
          {"strings_navigated", strings_navigated_},
          {"unresponsive_reports", unresponsive_reports_},
          {"renderers", renderers_},
          {"waiting_navigations", waiting_.size()},
          {"handlers",
           {{"NavigationStarting", NavigationStarting_.size()},
            {"ContentLoading", ContentLoading_.size()},
            {"NavigationCompleted", NavigationCompleted_.size()},
            {"FrameNavigationStarting", FrameNavigationStarting_.size()},
            {"FrameNavigationCompleted", FrameNavigationCompleted_.size()},
            {"NewWindowRequested", NewWindowRequested_.size()},
            {"ProcessFailed", ProcessFailed_.size()},
            {"PermissionRequested", PermissionRequested_.size()},
            {"WebResourceRequested", WebResourceRequested_.size()},
            {"DocumentTitleChanged", DocumentTitleChanged_.size()},
            {"WindowCloseRequested", WindowCloseRequested_.size()},
            {"DownloadStarting", DownloadStarting_.size()},
            {"SourceChanged", SourceChanged_.size()},
            {"HistoryChanged", HistoryChanged_.size()},
            {"DOMContentLoaded", DOMContentLoaded_.size()}}}};
}

}  // namespace standin
