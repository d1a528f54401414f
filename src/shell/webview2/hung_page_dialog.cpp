/*
 * Puts the question up on a detached thread and posts the answer as one message, unless the
 * question was taken down first. show() starts the thread and run() blocks there in the task
 * dialog. callback() records the dialog's window as soon as it exists, so that take_down() can
 * close it from another thread. These threads share dialog_ and taken_down_, which are touched
 * only under mutex_.
 */
#include "shell/webview2/hung_page_dialog.h"

#include <commctrl.h>

#include "shell/os/threads.h"
#include "shell/os/windows/wide_text.h"

namespace shell::webview2 {
namespace {

constexpr int kWait = 100;
constexpr int kReload = 101;

}  // namespace

std::shared_ptr<HungPageDialog> HungPageDialog::show(const HungPageQuestion& question,
                                                     HWND reply_to, UINT message) {
  auto dialog = std::make_shared<HungPageDialog>(reply_to, message);
  // The thread holds its own shared_ptr and its own copy of the question, so both last until run()
  // returns even if the caller lets go first.
  if (!spawn_detached([dialog, question] { dialog->run(question); })) return nullptr;
  return dialog;
}

void HungPageDialog::run(const HungPageQuestion& question) {
  const std::wstring title = windows::to_wide(question.title).value_or(L"?");
  const std::wstring text = windows::to_wide(question.message).value_or(L"?");
  const std::wstring wait = windows::to_wide(question.wait_label).value_or(L"?");
  const std::wstring reload = windows::to_wide(question.reload_label).value_or(L"?");
  const TASKDIALOG_BUTTON buttons[] = {{kWait, wait.c_str()}, {kReload, reload.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  // Closing it by its title bar or Escape is waiting: nothing is lost.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszContent = text.c_str();
  config.cButtons = 2;
  config.pButtons = buttons;
  config.nDefaultButton = kWait;
  config.pfCallback = callback;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(this);
  int chosen = 0;
  // Without the dialog (no common controls 6) the page is left to recover.
  const HRESULT shown = TaskDialogIndirect(&config, &chosen, nullptr, nullptr);
  // Testing taken_down_ and posting under one lock means that no answer is posted once take_down()
  // has returned.
  const std::lock_guard lock(mutex_);
  dialog_ = nullptr;
  if (taken_down_) return;
  // Closing by the title bar gives IDCANCEL and a failed call gives no success code, so both post
  // FALSE, which is waiting.
  const BOOL reload_chosen = SUCCEEDED(shown) && chosen == kReload;
  PostMessageW(reply_to_, message_, static_cast<WPARAM>(reload_chosen), 0);
}

HRESULT CALLBACK HungPageDialog::callback(HWND hwnd, UINT notification, WPARAM, LPARAM,
                                          LONG_PTR data) {
  if (notification != TDN_CREATED) return S_OK;
  auto* self = reinterpret_cast<HungPageDialog*>(data);
  const std::lock_guard lock(self->mutex_);
  // Whichever thread gets the lock first, the close is not lost: take_down() finds this window, or
  // the test below finds its flag.
  self->dialog_ = hwnd;
  // As a message box from a thread of its own does (MB_SETFOREGROUND).
  SetForegroundWindow(hwnd);
  // Taken down before it was up.
  if (self->taken_down_) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return S_OK;
}

void HungPageDialog::take_down() {
  const std::lock_guard lock(mutex_);
  taken_down_ = true;
  if (dialog_ != nullptr) PostMessageW(dialog_, WM_CLOSE, 0, 0);
}

}  // namespace shell::webview2
