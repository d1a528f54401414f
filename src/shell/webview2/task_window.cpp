/*
 * A task travels as a heap object whose pointer is the message's LPARAM, so one owner at a time
 * must free it: the poster if posting fails, the window procedure once the message arrives, or the
 * destructor if it is still queued.
 */
#include "shell/webview2/task_window.h"

#include "shell/base/callback_boundary.h"
#include "shell/webview2/message_window.h"

namespace shell::webview2 {
namespace {

constexpr wchar_t kClassName[] = L"VanuShellTasks";
constexpr UINT kRunTask = WM_APP + 1;

using Task = std::function<void()>;

}  // namespace

Result<std::unique_ptr<TaskWindow>> TaskWindow::create() {
  auto hwnd = create_message_window(kClassName, procedure, "the main loop's task window");
  if (!hwnd) return hwnd.error();
  return std::unique_ptr<TaskWindow>(new TaskWindow(hwnd.value()));
}

TaskWindow::~TaskWindow() {
  // Closing comes first: it waits for a post that holds the mutex, so that post's message is
  // already queued when the loop below drains it.
  door_->close();
  // What is still queued for the window goes unrun, but not leaked.
  MSG message;
  while (PeekMessageW(&message, hwnd_, kRunTask, kRunTask, PM_REMOVE)) {
    delete reinterpret_cast<Task*>(message.lParam);
  }
  DestroyWindow(hwnd_);
}

void TaskWindow::post(Task task) {
  door_->post(std::move(task));
}

void TaskDoor::post(Task task) {
  auto owned = std::make_unique<Task>(std::move(task));
  // The lock spans both the null check and the posting, so the door cannot close between them.
  const std::lock_guard lock(mutex_);
  // The message carries the task; the procedure takes it back.
  if (hwnd_ != nullptr && PostMessageW(hwnd_, kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) {
    static_cast<void>(owned.release());
  }
}

void TaskDoor::close() {
  const std::lock_guard lock(mutex_);
  hwnd_ = nullptr;
}

LRESULT CALLBACK TaskWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunTask) return DefWindowProcW(hwnd, message, wparam, lparam);
  at_callback_boundary("main-loop task", [lparam] {
    const std::unique_ptr<Task> task(reinterpret_cast<Task*>(lparam));
    (*task)();
  });
  return 0;
}

}  // namespace shell::webview2
