// The main loop's door for other threads: a message-only window whose
// procedure runs the tasks posted to it, in the order they were posted.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>

#include "shell/base/result.h"

namespace shell::webview2 {

// The task window's door for a thread that may outlive it: once the window
// is gone, what is posted through it is destroyed unrun on the posting thread.
class TaskDoor {
 public:
  explicit TaskDoor(HWND hwnd) : hwnd_(hwnd) {}
  // Any thread.
  void post(std::function<void()> task);
  // The window is going: nothing more gets in.
  void close();

 private:
  std::mutex mutex_;
  HWND hwnd_;
};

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
  // For a thread that may outlive the window, in place of a pointer to it.
  std::shared_ptr<TaskDoor> door() const { return door_; }

 private:
  explicit TaskWindow(HWND hwnd) : hwnd_(hwnd), door_(std::make_shared<TaskDoor>(hwnd)) {}
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  const HWND hwnd_;
  const std::shared_ptr<TaskDoor> door_;
};

}  // namespace shell::webview2
