// The one road from any thread to the main loop.
#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "shell/result.h"

namespace shell::gtk {

class Dispatcher {
 public:
  // Tasks run on the loop of `context`: the default one, the main loop's, when null.
  explicit Dispatcher(GMainContext* context = nullptr);
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  ~Dispatcher();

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
    std::deque<std::function<void()>> tasks;
    // Set while a wake-up is attached to the loop; the wake-up owns it.
    std::shared_ptr<Queue> pending_wakeup;
  };

  static gboolean run_queued(gpointer queue);

  GMainContext* const context_;
  const std::shared_ptr<Queue> queue_;
};

}  // namespace shell::gtk
