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

void* run_start_up_task(void* task) {
  run_guarded(*static_cast<const std::function<void()>*>(task), "start-up thread");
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
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return false;
  }
  const bool sized = pthread_attr_setstacksize(&attributes, stack_bytes) == 0;
  pthread_t thread;
  const bool started =
      sized && pthread_create(&thread, &attributes, run_start_up_task,
                              const_cast<std::function<void()>*>(&task)) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    return false;
  }
  // The kernel keeps at most 15 bytes of a thread name; a longer one is refused.
  pthread_setname_np(thread, std::string(name).substr(0, 15).c_str());
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace shell
