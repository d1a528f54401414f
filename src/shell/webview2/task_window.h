// The main loop's door for other threads: a message-only window whose
// procedure runs the tasks posted to it, in the order they were posted.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "shell/base/result.h"

namespace shell::webview2 {

class TaskWindow {
 public:
  // Main thread: the thread whose message loop will run the tasks.
  static Result<std::unique_ptr<TaskWindow>> create();
  TaskWindow(const TaskWindow&) = delete;
  TaskWindow& operator=(const TaskWindow&) = delete;
  ~TaskWindow();

  // Any thread. Runs `task` from the main thread's message loop, never
  // inline. A task that cannot be posted (the window is gone, or its queue
  // is full) is destroyed unrun on the calling thread: what it holds must be
  // safe to destroy there.
  void post(std::function<void()> task);

 private:
  explicit TaskWindow(HWND hwnd) : hwnd_(hwnd) {}
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  const HWND hwnd_;
};

}  // namespace shell::webview2
