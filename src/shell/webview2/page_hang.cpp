#include "shell/webview2/page_hang.h"

#include "shell/base/callback_boundary.h"
#include "shell/webview2/hang_dialog.h"
#include "shell/webview2/message_window.h"

namespace shell::webview2 {
namespace {

constexpr wchar_t kClassName[] = L"VanuShellPageHang";
constexpr UINT kAnswered = WM_APP + 1;

}  // namespace

Result<std::unique_ptr<PageHang>> PageHang::create(LoadView& view,
                                                   const std::string& product_name) {
  auto hwnd = create_message_window(kClassName, procedure, "the hung page's window");
  if (!hwnd) return hwnd.error();
  std::unique_ptr<PageHang> hang(new PageHang(view, hang_question(product_name)));
  hang->hwnd_ = hwnd.value();
  SetWindowLongPtrW(hang->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hang.get()));
  return hang;
}

PageHang::~PageHang() {
  if (dialog_) dialog_->take_down();
  DestroyWindow(hwnd_);
}

void PageHang::unresponsive() {
  if (!prompt_.unresponsive(HangPrompt::Clock::now())) return;
  dialog_ = HangDialog::show(question_, hwnd_, kAnswered);
  // Without a thread for it, the question is as if answered "wait".
  if (!dialog_) prompt_.answered(HangPrompt::Answer::Wait, HangPrompt::Clock::now());
}

void PageHang::ended() {
  if (prompt_.responsive() && dialog_) dialog_->take_down();
  dialog_.reset();
}

// The engine repeats its report while the page hangs: the time after which
// the rule would have the shell look again needs no timer here.
void PageHang::answered(bool reload) {
  dialog_.reset();
  const auto after = prompt_.answered(
      reload ? HangPrompt::Answer::Reload : HangPrompt::Answer::Wait, HangPrompt::Clock::now());
  if (after && after->reload) view_.navigate(view_.address());
}

LRESULT CALLBACK PageHang::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* hang = reinterpret_cast<PageHang*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (hang == nullptr || message != kAnswered) return DefWindowProcW(hwnd, message, wparam, lparam);
  at_callback_boundary("the hung page's window", [&] { hang->answered(wparam != 0); });
  return 0;
}

}  // namespace shell::webview2
