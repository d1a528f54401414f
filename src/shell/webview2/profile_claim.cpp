#include "shell/webview2/profile_claim.h"

#include <chrono>

#include "shell/base/callback_boundary.h"
#include "shell/os/windows/wide_text.h"
#include "shell/start_checks/second_start.h"
#include "shell/webview2/frame_window.h"
#include "shell/webview2/message_dialog.h"
#include "shell/webview2/message_window.h"

namespace shell::webview2 {
namespace {

// Registered by name, so that every version of the program agrees on it.
UINT hand_over_message() {
  static const UINT message = RegisterWindowMessageW(L"vanu.hand-over");
  return message;
}

std::string last_error(const char* what) {
  return std::string(what) + " failed with Windows error " + std::to_string(GetLastError());
}

// The running program's answering window; found only among message-only
// windows, where nothing but a program of ours names a class so.
HWND find_answering(const std::wstring& class_name) {
  return FindWindowExW(HWND_MESSAGE, nullptr, class_name.c_str(), nullptr);
}

// The started program has the foreground: it lets the running one take it.
void hand_over(HWND answering) {
  DWORD process = 0;
  GetWindowThreadProcessId(answering, &process);
  if (process != 0) AllowSetForegroundWindow(process);
  PostMessageW(answering, hand_over_message(), 0, 0);
}

// Held when this process made the mutex or took it over from one that ended.
bool held(HANDLE mutex, DWORD wait_ms) {
  const DWORD waited = WaitForSingleObject(mutex, wait_ms);
  return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

}  // namespace

Result<ProfileClaim::Start> ProfileClaim::take(const std::string& identifier,
                                               const std::string& product_name,
                                               const std::wstring& folder) {
  const std::string name =
      profile_claim_name(identifier, windows::to_utf8(folder).value_or(identifier), true);
  const std::wstring wide = windows::to_wide(name).value();
  const std::wstring class_name = L"VanuInstance." + wide;
  // "Local\": this session's namespace; another user's session has its own.
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\vanu." + wide).c_str());
  if (mutex == nullptr) return Error{last_error("creating the profile's claim")};
  using Clock = std::chrono::steady_clock;
  const Clock::time_point first_look = Clock::now();
  SecondStartLook look{.claim_held = held(mutex, 0)};
  for (;;) {
    const HWND answering = find_answering(class_name);
    look.running_answers = answering != nullptr;
    look.waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - first_look);
    switch (next_second_start_step(look)) {
      case SecondStartStep::RunHere: {
        auto own = create_message_window(class_name.c_str(), procedure,
                                         "the window that answers later starts");
        if (!own) {
          CloseHandle(mutex);
          return own.error();
        }
        return Start(std::unique_ptr<ProfileClaim>(new ProfileClaim(mutex, own.value())));
      }
      case SecondStartStep::HandOver:
        hand_over(answering);
        CloseHandle(mutex);
        return Start(HandedOver{});
      case SecondStartStep::LookAgain:
        look.claim_held = held(mutex, static_cast<DWORD>(kSecondStartLookInterval.count()));
        break;
      case SecondStartStep::Refuse:
        CloseHandle(mutex);
        show_message_box(
            {.message = already_running_text(product_name, windows::to_utf8(folder).value_or("?")),
             .title = "Error",
             .kind = MessageDialog::Kind::Error});
        return Error{"another " + identifier + " holds the profile and did not answer"};
    }
  }
}

ProfileClaim::~ProfileClaim() {
  DestroyWindow(answering_);
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

LRESULT CALLBACK ProfileClaim::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != hand_over_message()) return DefWindowProcW(hwnd, message, wparam, lparam);
  // Nothing in the message is read: whoever sends it can only bring the
  // window forward.
  at_callback_boundary("the window that answers later starts",
                       [] { FrameWindow::bring_latest_to_front(); });
  return 0;
}

}  // namespace shell::webview2
