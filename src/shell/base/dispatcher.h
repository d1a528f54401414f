// The one road from any thread to the main loop: an ordered queue of tasks
// that the loop drains when the backend wakes it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "shell/base/result.h"

namespace shell {

class Dispatcher {
 public:
  // Any thread. Runs `wakeup` on the main loop soon, never inline: the
  // backend's way onto its loop.
  using Post = std::function<void(std::function<void()> wakeup)>;

  explicit Dispatcher(Post post);
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Any thread. Queues `task` to run on the loop; never runs it inline, even
  // on the loop's thread. Tasks run in the order they were queued. Once the
  // loop has ended it fails with "event loop is not running", and `task` is
  // destroyed without running before this returns.
  Result<void> dispatch(std::function<void()> task);

  // Any thread. Whether the loop still takes tasks.
  bool running() const;

  // The loop's thread, when the loop ends: later tasks are refused. Tasks
  // already queued stay queued; they run only if the loop turns again.
  void stop();

 private:
  // Shared with the loop's pending wake-up, so a Dispatcher may go first.
  // Everything in it is guarded by its mutex, which is also what orders a
  // task's hand-over between threads.
  struct Queue {
    std::mutex mutex;
    bool running = true;
    bool wakeup_pending = false;
    std::deque<std::function<void()>> tasks;
  };

  static void run_queued(Queue& queue);

  const Post post_;
  const std::shared_ptr<Queue> queue_;
};

}  // namespace shell
