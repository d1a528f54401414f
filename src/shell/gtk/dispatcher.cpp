#include "shell/gtk/dispatcher.h"

#include <utility>

#include "shell/gtk/callback_boundary.h"

namespace shell::gtk {

Dispatcher::Dispatcher(GMainContext* context)
    : context_(g_main_context_ref(context != nullptr ? context : g_main_context_default())),
      queue_(std::make_shared<Queue>()) {}

Dispatcher::~Dispatcher() {
  g_main_context_unref(context_);
}

Result<void> Dispatcher::dispatch(std::function<void()> task) {
  {
    const std::lock_guard lock(queue_->mutex);
    if (queue_->running) {
      queue_->tasks.push_back(std::move(task));
      if (queue_->pending_wakeup) {
        return {};
      }
      // One wake-up at a time runs everything queued until it runs. GLib
      // carries only the raw pointer; the queue keeps itself alive meanwhile.
      queue_->pending_wakeup = queue_;
      GSource* wakeup = g_idle_source_new();
      g_source_set_priority(wakeup, G_PRIORITY_DEFAULT);
      g_source_set_callback(wakeup, run_queued, queue_.get(), nullptr);
      g_source_attach(wakeup, context_);
      g_source_unref(wakeup);
      return {};
    }
  }
  // Outside the lock: a task's destructor may post again.
  task = nullptr;
  return Error{"event loop is not running"};
}

gboolean Dispatcher::run_queued(gpointer raw) {
  at_callback_boundary("main-loop task", [raw] {
    auto* queue = static_cast<Queue*>(raw);
    std::shared_ptr<Queue> keep;
    std::deque<std::function<void()>> batch;
    {
      const std::lock_guard lock(queue->mutex);
      keep = std::move(queue->pending_wakeup);
      batch.swap(queue->tasks);
    }
    // Each task is destroyed right after it has run, on this thread.
    while (!batch.empty()) {
      const std::function<void()> task = std::move(batch.front());
      batch.pop_front();
      task();
    }
  });
  return G_SOURCE_REMOVE;
}

bool Dispatcher::running() const {
  const std::lock_guard lock(queue_->mutex);
  return queue_->running;
}

void Dispatcher::stop() {
  const std::lock_guard lock(queue_->mutex);
  queue_->running = false;
}

}  // namespace shell::gtk
