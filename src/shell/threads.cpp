/*
 * Runs tasks on threads of their own, either detached or on a stack of a chosen size while the
 * caller waits. Both ways go through run_guarded, so an exception from a task ends in fatal. When
 * the thread cannot be started the result is false and the task has not run.
 */
#include "shell/threads.h"

#include <pthread.h>

#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "shell/fatal.h"

namespace shell {
namespace {

// An exception must not leave a thread's entry function: report it and stop.
void run_guarded(const std::function<void()>& task, std::string_view what) {
  try {
    task();
  } catch (const std::exception& error) {
    fatal(std::string("unexpected error in ") + std::string(what) + ": " + error.what());
  } catch (...) {
    fatal(std::string("unexpected error in ") + std::string(what));
  }
}

struct StartUpThread {
  // A reference is enough, since run_on_thread_with_stack joins the thread before it returns.
  const std::function<void()>& task;
  std::string name;
};

void* run_start_up_thread(void* data) {
  const auto& thread = *static_cast<const StartUpThread*>(data);
  pthread_setname_np(pthread_self(), thread.name.c_str());
  run_guarded(thread.task, "start-up thread");
  return nullptr;
}

}  // namespace

bool spawn_detached(std::function<void()> task) {
  try {
    std::thread([task = std::move(task)] { run_guarded(task, "worker thread"); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                              const std::function<void()>& task) {
  // The kernel keeps at most 15 bytes of a thread's name and refuses longer ones.
  StartUpThread thread{task, std::string(name).substr(0, 15)};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return false;
  }
  pthread_t id;
  // A refused stack size skips pthread_create; `id` is then unset and must not be joined.
  const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&id, &attributes, run_start_up_thread, &thread) == 0;
  pthread_attr_destroy(&attributes);
  if (started) {
    // Waiting also keeps `thread`, a local that the new thread reads, alive until the task is
    // done.
    pthread_join(id, nullptr);
  }
  return started;
}

}  // namespace shell
