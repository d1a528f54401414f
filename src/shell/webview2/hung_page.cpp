#include "shell/webview2/hung_page.h"

#include <algorithm>
#include <chrono>

#include "shell/base/callback_boundary.h"
#include "shell/webview2/hung_page_dialog.h"
#include "shell/webview2/message_window.h"

namespace shell::webview2 {
namespace {

constexpr wchar_t kClassName[] = L"VanuShellHungPage";
constexpr UINT kAnswered = WM_APP + 1;
constexpr UINT_PTR kCheckTimer = 1;

}  // namespace

Result<std::unique_ptr<HungPage>> HungPage::create(PageLoads& loads,
                                                   const std::string& product_name,
                                                   EndRenderer end_renderer, DebugLog debug_log) {
  auto hwnd = create_message_window(kClassName, procedure, "the hung page's window");
  if (!hwnd) return hwnd.error();
  std::unique_ptr<HungPage> hang(new HungPage(loads, hung_page_question(product_name),
                                              std::move(end_renderer), std::move(debug_log)));
  hang->hwnd_ = hwnd.value();
  SetWindowLongPtrW(hang->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hang.get()));
  return hang;
}

HungPage::~HungPage() {
  take_down();
  DestroyWindow(hwnd_);
}

void HungPage::carry_out(const HungPageSteps& steps) {
  const auto now = shell::HungPage::Clock::now();
  if (steps.take_down) take_down();
  if (steps.ask) {
    dialog_ = HungPageDialog::show(question_, hwnd_, kAnswered);
    // Without a thread for it, the question is as if answered "wait".
    if (!dialog_) carry_out(page_.answered(shell::HungPage::Answer::Wait, now));
  }
  if (steps.restart) restart();
  if (steps.check_at) {
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*steps.check_at - now);
    SetTimer(hwnd_, kCheckTimer, static_cast<UINT>(std::max<long long>(delay.count(), 0)), nullptr);
  }
}

// A load in the renderer that hangs would hang with it: the renderer is
// ended, and the page loaded afresh at once, which the engine starts in a new
// renderer whether it reports the end first or not. Where no renderer is
// found, the load is left to the hung one.
void HungPage::restart() {
  loads_.renderer_end_asked();
  end_renderer_([this, alive = std::weak_ptr<int>(lifetime_)](bool ended) {
    if (!alive.lock()) return;
    if (ended) {
      if (debug_log_) debug_log_("[hung page] the page's renderer was ended; loading it again");
      return;
    }
    if (debug_log_) debug_log_("[hung page] the page's renderer was not found; loading it again");
    loads_.renderer_not_found();
  });
}

void HungPage::take_down() {
  if (dialog_) dialog_->take_down();
  dialog_.reset();
}

LRESULT CALLBACK HungPage::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* hang = reinterpret_cast<HungPage*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (hang == nullptr || (message != kAnswered && message != WM_TIMER)) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  at_callback_boundary("the hung page's window", [&] {
    const auto now = shell::HungPage::Clock::now();
    if (message == WM_TIMER) {
      KillTimer(hwnd, kCheckTimer);  // it fires once
      return hang->carry_out(hang->page_.check_due(now));
    }
    hang->dialog_.reset();
    const auto answer =
        wparam != 0 ? shell::HungPage::Answer::Reload : shell::HungPage::Answer::Wait;
    hang->carry_out(hang->page_.answered(answer, now));
  });
  return 0;
}

}  // namespace shell::webview2
