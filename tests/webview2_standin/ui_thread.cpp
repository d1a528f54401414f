/*
 * Brings closures to one adopted thread: each is moved to the heap, its pointer travels as a
 * window message, and the window procedure runs and frees it on the adopting thread's message
 * loop.
 */
#include "ui_thread.h"

#include <windows.h>

#include "reentrancy.h"

namespace standin {
namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr wchar_t kClassName[] = L"VanuStandinUiThread";

HWND ui_window = nullptr;
DWORD ui_thread = 0;

LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask) {
    check_dispatch("a posted task");
    // The message owns the closure. It is freed here once it has run, and by post_to_ui when the
    // message could not be queued.
    auto* task = reinterpret_cast<std::function<void()>*>(lparam);
    (*task)();
    delete task;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

void adopt_ui_thread() {
  if (ui_window != nullptr) return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kClassName;
  RegisterClassExW(&window_class);
  // Windows delivers messages to the thread that created the window, so this must run on the
  // thread being adopted.
  ui_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ui_thread = GetCurrentThreadId();
}

bool on_ui_thread() {
  return GetCurrentThreadId() == ui_thread;
}

void post_to_ui(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  if (!PostMessageW(ui_window, kRunTask, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
}

}  // namespace standin
