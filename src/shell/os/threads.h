// Thread starts for the program's workers and its start-up thread.
#pragma once

#include <cstddef>
#include <functional>

namespace shell {

// The stack of every worker thread, whatever the platform's own default.
inline constexpr std::size_t kWorkerStackBytes = 2 * 1024 * 1024;

// Starts an unnamed thread with a stack of kWorkerStackBytes and lets it run
// detached. False when the thread cannot be started. An exception escaping the
// task is fatal.
bool spawn_detached(std::function<void()> task);

// Runs `task` on a new thread with the given stack size and name, and waits for
// it. False when the thread cannot be started.
bool run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                              const std::function<void()>& task);

}  // namespace shell
