#include "shell/base/dispatcher.h"

#include <utility>

namespace shell {

Dispatcher::Dispatcher(Post post) : post_(std::move(post)), queue_(std::make_shared<Queue>()) {}

Result<void> Dispatcher::dispatch(std::function<void()> task) {
  {
    const std::lock_guard lock(queue_->mutex);
    if (queue_->running) {
      queue_->tasks.push_back(std::move(task));
      if (!queue_->wakeup_pending) {
        // One wake-up at a time runs everything queued until it runs.
        queue_->wakeup_pending = true;
        post_([queue = queue_] { run_queued(*queue); });
      }
      return {};
    }
  }
  // Outside the lock: a task's destructor may post again.
  task = nullptr;
  return Error{"event loop is not running"};
}

void Dispatcher::run_queued(Queue& queue) {
  std::deque<std::function<void()>> batch;
  {
    const std::lock_guard lock(queue.mutex);
    queue.wakeup_pending = false;
    batch.swap(queue.tasks);
  }
  // Each task is destroyed right after it has run, on this thread.
  while (!batch.empty()) {
    const std::function<void()> task = std::move(batch.front());
    batch.pop_front();
    task();
  }
}

bool Dispatcher::running() const {
  const std::lock_guard lock(queue_->mutex);
  return queue_->running;
}

void Dispatcher::stop() {
  const std::lock_guard lock(queue_->mutex);
  queue_->running = false;
}

}  // namespace shell
