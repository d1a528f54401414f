/*
 * Starts POSIX threads with a chosen stack size, either detached or joined by the caller. Both
 * entry points pack the task and an optional name into one heap object, which goes through
 * start_thread to run_thread. If the start fails, the caller's unique_ptr still owns that object
 * and the task never runs.
 */
#include "shell/os/threads.h"

#include <pthread.h>

#include <memory>
#include <string>

#include "shell/base/callback_boundary.h"

namespace shell {
namespace {

struct ThreadStart {
  std::function<void()> task;
  std::string name;  // empty: the thread stays unnamed
};

void* run_thread(void* data) {
  // Takes ownership back from the raw pointer, so the task and its captures are destroyed on this
  // thread when it ends.
  const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
  if (!start->name.empty()) {
    pthread_setname_np(pthread_self(), start->name.c_str());
  }
  at_callback_boundary(start->name.empty() ? "worker thread" : "start-up thread", start->task);
  return nullptr;
}

// Starts the thread; the thread owns `start` once this returns true.
bool start_thread(std::size_t stack_bytes, bool detached, std::unique_ptr<ThreadStart>& start,
                  pthread_t& id) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return false;
  }
  // The chain stops at the first failure, so a stack size the system rejects means no thread at
  // all rather than one with a default stack.
  const bool started =
      pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
      pthread_attr_setdetachstate(
          &attributes, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE) == 0 &&
      pthread_create(&id, &attributes, run_thread, start.get()) == 0;
  pthread_attr_destroy(&attributes);
  if (started) {
    // The new thread may already have freed the object; release() only forgets the pointer and
    // does not touch what it points to.
    static_cast<void>(start.release());
  }
  return started;
}

}  // namespace

bool spawn_detached(std::function<void()> task) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(task), {}});
  pthread_t id;
  return start_thread(kWorkerStackBytes, /*detached=*/true, start, id);
}

bool run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                              const std::function<void()>& task) {
  // The kernel keeps at most 15 bytes of a thread's name and refuses longer ones.
  auto start = std::make_unique<ThreadStart>(ThreadStart{task, std::string(name).substr(0, 15)});
  pthread_t id;
  if (!start_thread(stack_bytes, /*detached=*/false, start, id)) {
    return false;
  }
  pthread_join(id, nullptr);
  return true;
}

}  // namespace shell
