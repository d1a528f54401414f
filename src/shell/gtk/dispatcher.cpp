#include "shell/gtk/dispatcher.h"

#include <glib.h>

#include "shell/gtk/callback_boundary.h"

namespace shell::gtk {
namespace {

using Task = std::function<void()>;

gboolean run_task(gpointer task) {
  at_callback_boundary("main-loop task", [task] { (*static_cast<Task*>(task))(); });
  return G_SOURCE_REMOVE;
}

// The source frees the task once it has run, on the main thread.
void free_task(gpointer task) {
  at_callback_boundary("main-loop task", [task] { delete static_cast<Task*>(task); });
}

}  // namespace

bool Dispatcher::dispatch(std::function<void()> task) {
  const std::lock_guard lock(mutex_);
  if (!running_) {
    return false;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)), free_task);
  return true;
}

bool Dispatcher::running() const {
  const std::lock_guard lock(mutex_);
  return running_;
}

void Dispatcher::stop() {
  const std::lock_guard lock(mutex_);
  running_ = false;
}

}  // namespace shell::gtk
