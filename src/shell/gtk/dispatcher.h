// The one road from any thread to the main loop.
#pragma once

#include <functional>
#include <mutex>

namespace shell::gtk {

class Dispatcher {
 public:
  Dispatcher() = default;
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Any thread. Queues `task` to run on the main loop; never runs it inline,
  // even on the main thread. False once the loop has ended.
  bool dispatch(std::function<void()> task);

  // Any thread. Whether the loop still takes tasks.
  bool running() const;

  // Main thread, when the loop ends: later tasks are refused.
  void stop();

 private:
  mutable std::mutex mutex_;
  bool running_ = true;
};

}  // namespace shell::gtk
