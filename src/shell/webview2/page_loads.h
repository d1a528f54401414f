// A view's page loads, fed to the core's PageLoadTracker from the engine's
// navigation events, and its steps carried out: the page-load reports, the
// shell's error page in place of a failed top-level load or a dead render
// process, and the retry timer, cut short when the network comes back. The
// timer and the network's word arrive as messages to a message-only window
// of its own, on the main loop.
//
// The error page is the packaged template, filled in and shown as a string:
// its document has an opaque origin, so it has no bridge and nothing a remote
// page could reach. Its retry button only navigates to the address again.
#pragma once

#include <WebView2.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/base/result.h"
#include "shell/load/load_step_runner.h"
#include "shell/load/page_load_tracker.h"
#include "shell/runtime/window.h"

namespace shell::webview2 {

class NetworkWatch;

// What page loads need of the engine's view.
class LoadView {
 public:
  virtual ~LoadView() = default;
  virtual void navigate(const std::string& url) = 0;
  // Shows `html` as a document of its own, in place of the page.
  virtual void show_html(const std::string& html) = 0;
  // The address the view shows now.
  virtual std::string address() const = 0;
};

class PageLoads final : private LoadStepRunner {
 public:
  // Main thread. `view` must outlive the object. Without a page template the
  // engine's own error page stays in place.
  static Result<std::unique_ptr<PageLoads>> create(LoadView& view,
                                                   std::optional<std::string> error_template,
                                                   PageLoadHandler on_page_load);
  PageLoads(const PageLoads&) = delete;
  PageLoads& operator=(const PageLoads&) = delete;
  ~PageLoads() override;

  // The shell has asked for its error page, whose load is on its way.
  bool error_page_requested() const { return tracker_.error_page_requested(); }

  // The engine's events for top-level navigations: started (again for each
  // redirect), its content begun, ended.
  void navigation_starting(UINT64 id, const std::string& url);
  void content_loading(UINT64 id, bool engine_error_page);
  void navigation_completed(UINT64 id, bool succeeded, COREWEBVIEW2_WEB_ERROR_STATUS status,
                            int http_status);
  // A navigation became a download: its failed end, which the engine
  // reports as CONNECTION_ABORTED before or after this, is no failed load.
  void download_started() { carry_out(tracker_.download_started()); }
  // The shell is ending the page's renderer and loads the page afresh at
  // once; the engine's report of the end is its own.
  void renderer_end_asked() {
    carry_out(tracker_.renderer_end_asked(view_.address(), PageLoadTracker::Clock::now()));
  }
  // No renderer was found to end: a later end is the engine's.
  void renderer_not_found() { tracker_.renderer_not_found(); }
  // With the browser process the view is gone: the address that the view
  // replacing it is to show.
  std::optional<std::string> process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                            COREWEBVIEW2_PROCESS_FAILED_REASON reason);
  // The system reports the network back.
  void network_back();

 private:
  PageLoads(LoadView& view, std::optional<std::string> error_template,
            PageLoadHandler on_page_load);
  void report(const PageLoadEvent& event) override;
  void show_error_page(const ErrorPageLoad& page) override { view_.show_html(page.html); }
  void arm_timer(std::chrono::milliseconds wait) override;
  void cancel_timer() override;
  void load(const std::string& url) override { view_.navigate(url); }
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  LoadView& view_;
  const PageLoadHandler on_page_load_;
  PageLoadTracker tracker_;
  HWND hwnd_ = nullptr;  // for the timer and the network's word
  bool timer_armed_ = false;
  std::unique_ptr<NetworkWatch> network_;
};

}  // namespace shell::webview2
