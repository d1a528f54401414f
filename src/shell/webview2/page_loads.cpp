/*
 * Turns the engine's navigation and process events into calls on tracker_ and passes the steps it
 * returns to carry_out(), for which the overrides here do the work on the view, the timer and the
 * page-load handler. Timer and network messages enter through procedure() and take the same path.
 * create() ties the object to its message-only window, which must exist before the network watch
 * can post to it.
 */
#include "shell/webview2/page_loads.h"

#include <utility>

#include "shell/base/callback_boundary.h"
#include "shell/webview2/load_failure.h"
#include "shell/webview2/message_window.h"
#include "shell/webview2/network_watch.h"

namespace shell::webview2 {
namespace {

constexpr wchar_t kClassName[] = L"VanuShellPageLoads";
constexpr UINT_PTR kTimer = 1;
constexpr UINT kNetworkBack = WM_APP + 1;

// Reasons other than these two, including ones the engine may add, count as a crash.
RendererEndReason end_reason(COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  switch (reason) {
    case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
      return RendererEndReason::OutOfMemory;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
      return RendererEndReason::Terminated;
    default:
      return RendererEndReason::Crashed;
  }
}

}  // namespace

PageLoads::PageLoads(LoadView& view, std::optional<std::string> error_template,
                     PageLoadHandler on_page_load)
    : view_(view), on_page_load_(std::move(on_page_load)), tracker_(std::move(error_template)) {}

Result<std::unique_ptr<PageLoads>> PageLoads::create(LoadView& view,
                                                     std::optional<std::string> error_template,
                                                     PageLoadHandler on_page_load) {
  auto hwnd = create_message_window(kClassName, procedure, "the page loads' window");
  if (!hwnd) return hwnd.error();
  std::unique_ptr<PageLoads> loads(
      new PageLoads(view, std::move(error_template), std::move(on_page_load)));
  loads->hwnd_ = hwnd.value();
  SetWindowLongPtrW(loads->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(loads.get()));
  // Null is accepted here: the loads then work without word from the network.
  loads->network_ = NetworkWatch::start(loads->hwnd_, kNetworkBack);
  return loads;
}

PageLoads::~PageLoads() {
  network_.reset();  // no report arrives for a window that is gone
  // This also ends a timer still set for the window. It must happen on the thread that created the
  // window.
  DestroyWindow(hwnd_);
}

void PageLoads::navigation_starting(UINT64 id, const std::string& url) {
  carry_out(tracker_.started(id, url));
}

void PageLoads::content_loading(UINT64 id, bool engine_error_page) {
  // The engine's own error page is not the page asked for, so it is not passed on as a commit.
  if (!engine_error_page) tracker_.committed(id, view_.address());
}

void PageLoads::navigation_completed(UINT64 id, bool succeeded,
                                     COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status) {
  // A failure is told before the end of the same navigation. When the site answered, say with a
  // 404, load_failure() gives nothing and only finished() is called.
  if (!succeeded) {
    if (const auto failure = load_failure(status, http_status)) {
      carry_out(tracker_.failed(id, failure->kind, failure->detail));
    }
  }
  carry_out(tracker_.finished(id));
}

// The page's own render process: the view survives it. Without the browser
// process the view is gone for good; another one shows its page.
std::optional<std::string> PageLoads::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                                     COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    LoadSteps steps = tracker_.browser_ended(view_.address());
    std::optional<std::string> address = std::move(steps.load);
    // Moving the string out leaves the optional engaged, so without the reset carry_out() could
    // still be given a load for a view that is gone. The other steps are carried out as usual.
    steps.load.reset();  // not in this view
    carry_out(steps);
    return address;
  }
  // Other kinds of failure, such as an unresponsive renderer, bring no steps here and no address.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
    carry_out(tracker_.renderer_ended(view_.address(), renderer_end_text(end_reason(reason)),
                                      PageLoadTracker::Clock::now()));
  }
  return std::nullopt;
}

void PageLoads::network_back() {
  carry_out(tracker_.network_back());
}

void PageLoads::report(const PageLoadEvent& event) {
  if (on_page_load_) on_page_load_(event);
}

// Setting the timer again replaces the one set.
void PageLoads::arm_timer(std::chrono::milliseconds wait) {
  // SetTimer gives 0 when it fails, so timer_armed_ is true only while there is a timer to kill.
  timer_armed_ = SetTimer(hwnd_, kTimer, static_cast<UINT>(wait.count()), nullptr) != 0;
}

void PageLoads::cancel_timer() {
  if (timer_armed_) {
    KillTimer(hwnd_, kTimer);
    timer_armed_ = false;
  }
}

LRESULT CALLBACK PageLoads::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* loads = reinterpret_cast<PageLoads*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The pointer is null until create() has stored it, so the messages sent while the window is
  // being created go to the default procedure.
  if (loads == nullptr || (message != WM_TIMER && message != kNetworkBack)) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  // The work runs inside the boundary because an exception must not unwind through the system's
  // message dispatch.
  at_callback_boundary("the page-load window", [&] {
    if (message == kNetworkBack) {
      loads->network_back();
      return;
    }
    // A Win32 timer repeats until killed. It is killed before timer_due() because the steps that
    // follow may arm it again, and killing it afterwards would lose that new wait.
    loads->cancel_timer();  // the timer fires once
    loads->carry_out(loads->tracker_.timer_due());
  });
  return 0;
}

}  // namespace shell::webview2
